// An off-screen bitmap with its memory DC: frames are drawn here and copied
// to the window in one BitBlt, so that the window never shows a half frame.
#pragma once

#include <windows.h>

struct BackBuffer {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ previousBitmap; // selected back before the DC is deleted
    // The bitmap's memory, for effects GDI cannot draw: rows from the top,
    // one 0x00RRGGBB per pixel. Call GdiFlush before touching it after GDI.
    DWORD *pixels;
    int width;
    int height;
};

// Makes a 32-bit buffer of the given size for drawing into windows on the
// screen of DC like. Returns false if GDI cannot make one; buffer is empty
// (all zero) then.
bool createBackBuffer(BackBuffer &buffer, HDC like, int width, int height);

// Frees what createBackBuffer made; an empty buffer is left alone.
void releaseBackBuffer(BackBuffer &buffer);
