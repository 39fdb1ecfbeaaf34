/*
 * Declares each embedded PNG as a byte array next to an int length. decode_embedded_png takes such
 * a pair and turns it into a bitmap, and construct_all_images decodes them all at start-up.
 */
#pragma once

// The PNG files under assets/, carried in the program as bytes.
extern const unsigned char quellmoor_text_transparent_white_png[];
extern const int quellmoor_text_transparent_white_png_len;
extern const unsigned char lock_png[];
extern const int lock_png_len;
extern const unsigned char unwield_png[];
extern const int unwield_png_len;
extern const unsigned char sleep_png[];
extern const int sleep_png_len;
extern const unsigned char burn2_png[];
extern const int burn2_png_len;
extern const unsigned char shock2_png[];
extern const int shock2_png_len;
extern const unsigned char sicken2_png[];
extern const int sicken2_png_len;
