// A test file whose tests are all declared on a line of their own; the
// instantiation of a parameterised suite and a typed test are no declaration.
TEST(suite, first_case) {}
TEST_F(fixture, second_case) {}
TEST_P(table, third_case) {}
INSTANTIATE_TEST_SUITE_P(rows, table, ::testing::Values(1, 2));
