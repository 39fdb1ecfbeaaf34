/*
 * Declares an empty polymorphic base with only a defaulted virtual destructor.
 */
#pragma once
struct seams { virtual ~seams() = default; };
