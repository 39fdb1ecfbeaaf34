/*
 * Tests of the bitmap and font layer against real pixels, read back through pixel_at. Bitmaps are
 * created, copied, cleared and drawn on. One suite-wide font serves the glyph and text tests.
 * Toolkit strings are checked to become 7-bit text, and the embedded images are decoded and
 * inspected. Tests of failure paths capture the debug log and compare its lines.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include <wx/log.h>

#include "draw/font.h"
#include "draw/frame.h"
#include "support/log_capture.h"
#include "pixels.h"

namespace {

// Checked at compile time: adding a copy constructor or copy assignment to the font fails the
// build.
static_assert(!std::is_copy_constructible_v<vask_font> && !std::is_copy_assignable_v<vask_font>,
              "a font owns its glyphs");

const vask_color black = {0, 0, 0};
const vask_color white = {255, 255, 255};

TEST(Bitmap, CreatedOpaqueAndCopiedDeep) {
    vask_bitmap b(5, 3);
    ASSERT_TRUE(b.IsOk());
    EXPECT_EQ(b.GetWidth(), 5);
    EXPECT_EQ(b.GetHeight(), 3);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 5; x++) EXPECT_EQ(pixel_at(b, x, y).alpha, 255);
    vask_bitmap d;
    // A bitmap built without a size is 16 by 16.
    EXPECT_EQ(d.GetWidth(), 16);
    EXPECT_EQ(d.GetHeight(), 16);

    b.Clear({10, 20, 30});
    // Both copies are taken after Clear and before DrawPixel, so shared pixel memory would show
    // the white pixel in them too.
    vask_bitmap copy(b);
    vask_bitmap assigned;
    assigned = b;
    b.DrawPixel(1, 1, white);
    EXPECT_EQ(pixel_at(b, 1, 1), (rgba{255, 255, 255, 255}));
    EXPECT_EQ(pixel_at(copy, 1, 1), (rgba{10, 20, 30, 255})) << "a copy does not share pixels";
    EXPECT_EQ(pixel_at(assigned, 1, 1), (rgba{10, 20, 30, 255}));
    EXPECT_EQ(copy.GetWidth(), 5);
}

TEST(Bitmap, AlphaDrawingOverAndIntoImages) {
    wxImage image(2, 1);
    image.SetAlpha();
    image.SetRGB(0, 0, 255, 255, 255);
    image.SetAlpha(0, 0, 128);
    image.SetRGB(1, 0, 200, 100, 50);
    image.SetAlpha(1, 0, 0);
    vask_bitmap src(image);
    ASSERT_TRUE(src.IsOk());
    EXPECT_EQ(pixel_at(src, 0, 0).alpha, 128) << "an image keeps its alpha";

    vask_bitmap dst(3, 1);
    dst.Clear({90, 90, 90});
    dst.DrawBitmapUseAlpha(src, 0, 0);
    // The expected bytes are the blend this bitmap gives for these inputs. Pixel 2 lies past the
    // 2-wide source and keeps the clear colour.
    EXPECT_EQ(pixel_at(dst, 0, 0), (rgba{127, 127, 127, 255}));
    EXPECT_EQ(pixel_at(dst, 1, 0), (rgba{0, 0, 0, 255}));
    EXPECT_EQ(pixel_at(dst, 2, 0), (rgba{90, 90, 90, 255}));

    // Ignoring alpha, the source lands at x 1, so its second pixel (200, 100, 50) reaches x 2 and
    // the destination alpha stays 255.
    dst.DrawBitmapIgnoreAlpha(src, 1, 0);
    EXPECT_EQ(pixel_at(dst, 2, 0), (rgba{200, 100, 50, 255})) << "the destination stays opaque";
}

TEST(Bitmap, PrimitivesReachThePixels) {
    vask_bitmap b(20, 20);
    b.Clear(black);
    b.DrawFilledRectangle(5, 5, 2, 2, {1, 1, 1});
    b.DrawFilledCircle(15, 15, 2, {2, 2, 2});
    b.DrawXGradientRectangle(0, 10, 9, 10, black, {255, 0, 0});
    b.DrawYGradientRectangle(19, 0, 19, 9, black, {0, 0, 255});
    b.DrawLine(0, 19, 4, 18, {3, 3, 3});
    b.DrawGradientLine(10, 0, 13, 0, black, white);
    wxPoint triangle[] = {{15, 2}, {10, 8}, {18, 8}};
    b.DrawPolygon(3, triangle, 0, 0, {4, 4, 4}, {5, 5, 5});
    // Each check probes a pixel reached by one primitive, in call order: rectangle, circle, the
    // last column of the x gradient, the first row of the y gradient, the line, and the far end of
    // the gradient line.
    EXPECT_EQ(pixel_at(b, 2, 2), (rgba{1, 1, 1, 255}));
    EXPECT_EQ(pixel_at(b, 17, 15), (rgba{2, 2, 2, 255}));
    EXPECT_EQ(pixel_at(b, 9, 10), (rgba{231, 0, 0, 255}));
    EXPECT_EQ(pixel_at(b, 19, 0), (rgba{0, 0, 23, 255}));
    EXPECT_EQ(pixel_at(b, 3, 18), (rgba{3, 3, 3, 255}));
    EXPECT_EQ(pixel_at(b, 13, 0), (rgba{191, 191, 191, 255}));
    // A vertex of the triangle takes the first polygon colour; a point inside takes the second.
    EXPECT_EQ(pixel_at(b, 15, 2), (rgba{4, 4, 4, 255}));
    EXPECT_EQ(pixel_at(b, 15, 6), (rgba{5, 5, 5, 255}));
    // A pixel left of the bitmap is ignored without failing. The five-argument form takes the
    // channels separately.
    b.DrawPixel(-1, 0, white);
    b.DrawPixel(0, 0, 9, 8, 7);
    EXPECT_EQ(pixel_at(b, 0, 0), (rgba{9, 8, 7, 255}));
}

TEST(Bitmap, InvalidBitmapsDrawNothingAndSaySo) {
    log_capture log(2);
    vask_bitmap empty(0, 4);
    EXPECT_FALSE(empty.IsOk());
    empty.Clear(white);
    empty.DrawLine(0, 0, 3, 3, white);
    vask_bitmap fine(4, 4);
    fine.DrawBitmapUseAlpha(empty, 0, 0);
    vask_bitmap copy(empty);
    EXPECT_FALSE(copy.IsOk());
    // The comparison is exact, so these three lines are the only ones expected, in this order.
    // DrawLine on the invalid bitmap and the copy of it log nothing at this level.
    EXPECT_EQ(log.text(),
              "Error in vask_bitmap::ClearAlpha(), pixel data failed?\n"
              "Error in vask_bitmap::Clear(), pixel data failed?\n"
              "Error in vask_bitmap::DrawBitmapUseAlpha(), pixel data src failed?\n");
}

class FontTest : public ::testing::Test {
protected:
    // One font is built before the first test of the suite and deleted after the last, so every
    // test reads the same glyphs.
    static void SetUpTestSuite() {
        font = new vask_font(12, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "",
                             wxFONTENCODING_DEFAULT);
    }
    static void TearDownTestSuite() {
        delete font;
        font = nullptr;
    }
    static vask_font* font;
};
vask_font* FontTest::font = nullptr;

TEST_F(FontTest, GlyphsExistForPrintableAsciiOnly) {
    int w = -1, h = -1;
    // 31 and 127 lie just outside printable ASCII. They have no glyph and measure 0 by 0, while 65
    // ('A') measures as its glyph bitmap.
    font->GetCharacterSize(31, &w, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    font->GetCharacterSize(127, &w, &h);
    EXPECT_EQ(w, 0);
    font->GetCharacterSize(65, &w, &h);
    ASSERT_NE(font->glyph(65), nullptr);
    EXPECT_EQ(w, font->glyph(65)->GetWidth());
    EXPECT_EQ(h, font->glyph(65)->GetHeight());
    EXPECT_GT(w, 0);
    EXPECT_EQ(font->glyph(31), nullptr);
    EXPECT_EQ(font->glyph(127), nullptr);

    int tw = 0, th = 0;
    // Control characters add nothing, so text made only of them measures 0 by 0.
    font->GetTextSize("\x01\x1f", &tw, &th);
    EXPECT_EQ(tw, 0);
    EXPECT_EQ(th, 0);
    font->GetTextSize("AA", &tw, &th);
    EXPECT_EQ(tw, 2 * w);
    vask_bitmap b(4, 4);
    // The bitmap's GetTextSize must agree with the font's: three glyphs give three widths.
    b.GetTextSize(font, "AAA", &tw, &th);
    EXPECT_EQ(tw, 3 * w);

    // Drawn white on black: coverage in the colour bytes, opaque.
    const vask_bitmap& a = *font->glyph('A');
    int brightest = 0;
    for (int y = 0; y < a.GetHeight(); y++)
        for (int x = 0; x < a.GetWidth(); x++) {
            rgba p = pixel_at(a, x, y);
            EXPECT_EQ(p.alpha, 255);
            // Glyphs are drawn white on black, so green carries the coverage as every colour
            // channel does.
            brightest = std::max(brightest, p.green);
        }
    EXPECT_GT(brightest, 200);
}

TEST_F(FontTest, RenderTextBlendsTheGlyphs) {
    int w = 0, h = 0;
    font->GetTextSize("AB", &w, &h);
    vask_bitmap text(w + 4, h + 4);
    text.Clear(black);
    const vask_color fg = {255, 200, 0}, bg = {0, 0, 80};
    text.RenderText(font, "AB", 2, 2, fg, bg);

    const vask_bitmap& a = *font->glyph('A');
    for (int y = 0; y < a.GetHeight(); y++)
        for (int x = 0; x < a.GetWidth(); x++) {
            int cover = pixel_at(a, x, y).green;
            // Worked example at cover 128: red (255*128)>>8 = 127, green (200*128)>>8 = 100, blue
            // (80*127)>>8 = 39. The foreground blue is 0, so only the background blue fades with
            // coverage.
            rgba expected = cover == 0 ? rgba{0, 0, 80, 255}
                                       : rgba{(255 * cover) >> 8, (200 * cover) >> 8, (80 * (255 - cover)) >> 8, 255};
            ASSERT_EQ(pixel_at(text, x + 2, y + 2), expected) << x << "," << y;
        }
    // The 2-pixel margin keeps the clear colour.
    EXPECT_EQ(pixel_at(text, 0, 0), (rgba{0, 0, 0, 255}));

    // High bytes draw as their low seven bits.
    vask_bitmap high(w + 4, h + 4);
    high.Clear(black);
    // 0xc1 with its high bit dropped is 0x41 ('A'), so this text draws exactly as "AB".
    high.RenderText(font, "\xc1\x42", 2, 2, fg, bg);
    EXPECT_TRUE(same_pixels(text, high));

    // Transparent text leaves uncovered pixels alone.
    vask_bitmap over(w + 4, h + 4);
    over.Clear({7, 7, 7});
    over.RenderTextTransparent(font, "AB", 2, 2, white);
    EXPECT_EQ(pixel_at(over, 0, 0), (rgba{7, 7, 7, 255}));
    bool changed = false;
    // Any red byte above 7 inside the text box shows that a glyph was drawn.
    for (int x = 2; x < w + 2 && !changed; x++)
        for (int y = 2; y < h + 2; y++)
            if (pixel_at(over, x, y).red > 7) changed = true;
    EXPECT_TRUE(changed);

    // Past the right edge nothing happens; null text is ignored.
    vask_bitmap untouched(8, 8);
    untouched.Clear(black);
    // On an 8 by 8 bitmap, x 8 and 9 start at or past the right edge and y 9 is below it. With
    // null text as well, every pixel must stay black.
    untouched.RenderText(font, "AB", 9, 0, white, white);
    untouched.RenderText(font, "AB", 8, 0, white, white);
    untouched.RenderText(font, nullptr, 0, 0, white, white);
    untouched.RenderText(font, "AB", 0, 9, white, white);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) EXPECT_EQ(pixel_at(untouched, x, y), (rgba{0, 0, 0, 255}));
}

TEST_F(FontTest, PointSizeChangesRebuildTheGlyphs) {
    // A local font is used, so changing its size leaves the shared suite font untouched.
    vask_font f(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "", wxFONTENCODING_DEFAULT);
    int w10 = 0, h10 = 0, w24 = 0, h24 = 0;
    f.GetCharacterSize('M', &w10, &h10);
    f.SetPointSize(24);
    EXPECT_EQ(f.GetPointSize(), 24);
    f.GetCharacterSize('M', &w24, &h24);
    EXPECT_GT(h24, h10);
    EXPECT_GT(w24, w10);

    wxFont bold(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD, true);
    // bulk_change_font takes point size, weight, style, underline and family from the toolkit
    // font. The glyphs are rebuilt at 12 points, so 'M' ends up shorter than at 24.
    f.bulk_change_font(bold);
    EXPECT_EQ(f.GetPointSize(), 12);
    EXPECT_EQ(f.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(f.GetStyle(), wxFONTSTYLE_ITALIC);
    EXPECT_TRUE(f.GetUnderlined());
    EXPECT_EQ(f.GetFamily(), wxFONTFAMILY_SWISS);
    int w12 = 0, h12 = 0;
    f.GetCharacterSize('M', &w12, &h12);
    EXPECT_LT(h12, h24);
}

// Control characters other than tab, newline and carriage return become '.'. Each non-ASCII code
// point becomes one '.', whatever its UTF-8 length.
TEST(TextConversion, ToolkitStringsBecome7BitText) {
    struct text_case {
        wxString in;
        const char* out;
    } cases[] = {
        {wxString::FromUTF8("look north"), "look north"},
        {wxString::FromUTF8("a\tb\nc\rd"), "a\tb\nc\rd"},
        {wxString::FromUTF8("ring\x07"), "ring."},
        {wxString::FromUTF8("\xc3\xa9\xe2\x82\xac"), ".."},
        {wxString::FromUTF8("caf\xc3\xa9 \xf0\x9f\x8d\xba!"), "caf. .!"},
        {wxString::FromUTF8("del\x7f"), "del."},
        {wxString(), ""},
    };
    for (const auto& c : cases) {
        Buffer b("> ");
        // Both overloads append after the existing "> ". wx_unicode_destroy returns the converted
        // text on its own.
        wx_utf8_buffer_print(c.in, b);
        EXPECT_EQ(std::string(b.text()), std::string("> ") + c.out);
        wxString s = "> ";
        wx_utf8_buffer_print(c.in, s);
        EXPECT_EQ(std::string(s.utf8_str().data()), std::string("> ") + c.out);
        EXPECT_EQ(std::string(wx_unicode_destroy(c.in).utf8_str().data()), c.out);
    }
    Buffer full;
    std::string text(5999, 'x');
    full.append(text.c_str());
    wx_utf8_buffer_print(wxString("more"), full);
    // A Buffer already holding 5999 characters takes no more, so "more" is dropped.
    EXPECT_EQ(full.length(), 5999);
}

TEST(EmbeddedImages, DecodeAtTheirSizesWithAlpha) {
    // Builds the global bitmaps that the table below points to.
    construct_all_images();
    struct image_case {
        vask_bitmap* bmp;
        int w, h;
    } cases[] = {
        {quellmoor_logo_bitmap, 192, 43}, {lock_bitmap, 21, 21},     {icon_bitmaps[0], 17, 17},
        {icon_bitmaps[1], 17, 17},        {icon_bitmaps[2], 17, 17}, {icon_bitmaps[3], 17, 17},
        {icon_bitmaps[4], 17, 17},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.bmp, nullptr);
        ASSERT_TRUE(c.bmp->IsOk());
        EXPECT_EQ(c.bmp->GetWidth(), c.w);
        EXPECT_EQ(c.bmp->GetHeight(), c.h);
        EXPECT_TRUE(c.bmp->HasAlpha());
        // A fifth of the pixels must be fully clear and a twentieth fully opaque. For a 17 by 17
        // icon, that is more than 57 clear and more than 14 opaque.
        int clear = 0, opaque = 0;
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++) {
                int a = pixel_at(*c.bmp, x, y).alpha;
                clear += a == 0;
                opaque += a == 255;
            }
        EXPECT_GT(clear, c.w * c.h / 5) << "a transparent ground";
        EXPECT_GT(opaque, c.w * c.h / 20) << "something drawn on it";
    }
    // The logo's lettering is white; the status bar draws icons over black.
    int white_pixels = 0;
    for (int y = 0; y < 43; y++)
        for (int x = 0; x < 192; x++) white_pixels += pixel_at(*quellmoor_logo_bitmap, x, y) == rgba{255, 255, 255, 255};
    EXPECT_GT(white_pixels, 300);
    vask_bitmap bar(40, 21);
    bar.Clear(black);
    bar.DrawBitmapUseAlpha(*icon_bitmaps[2], 2, 2);
    // The icon's corner pixel leaves the black bar as it was.
    EXPECT_EQ(pixel_at(bar, 2, 2), (rgba{0, 0, 0, 255}));
}

TEST(EmbeddedImages, BytesThatDoNotDecodeGiveNullAndALogLine) {
    log_capture log(1);
    // wxLogNull silences the toolkit's own logging of the decode failures, so only the debug log
    // records them.
    wxLogNull quiet;
    static const unsigned char truncated[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H'};
    static const unsigned char garbage[] = "not an image at all";
    EXPECT_EQ(decode_embedded_png("truncated", truncated, sizeof truncated), nullptr);
    EXPECT_EQ(decode_embedded_png("garbage", garbage, sizeof garbage), nullptr);
    // Found with find, so other lines in the log do not fail the test.
    EXPECT_NE(log.text().find("Error in construct_all_images(), embedded image 'truncated' does not decode.\n"),
              std::string::npos);
    // A further call is expected to return 1.
    EXPECT_EQ(construct_all_images(), 1);
}

}  // namespace
