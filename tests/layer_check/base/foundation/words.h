/*
 * Declares words(), the function that colours() forwards to; includes nothing else.
 */
#pragma once
int words();
