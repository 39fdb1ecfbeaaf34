// A test file whose second test is wrapped onto two lines.
TEST_F(suite, first_case) {}

TEST_F(suite,
       second_case) {}
