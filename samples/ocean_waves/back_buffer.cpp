// An off-screen bitmap with its memory DC: a 32-bit DIB section, so that
// both GDI and plain code can draw on it, at any screen colour depth.
#include "back_buffer.h"

bool createBackBuffer(BackBuffer &buffer, HDC like, int width, int height) {
    buffer = BackBuffer{};
    if (width <= 0 || height <= 0)
        return false;
    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = width;
    format.bmiHeader.biHeight = -height; // negative: rows from the top
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void *pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(like, &format, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bitmap == nullptr || pixels == nullptr)
        return false;
    HDC dc = CreateCompatibleDC(like);
    if (dc == nullptr) {
        DeleteObject(bitmap);
        return false;
    }
    buffer = {dc, bitmap, SelectObject(dc, bitmap), static_cast<DWORD *>(pixels), width, height};
    return true;
}

void releaseBackBuffer(BackBuffer &buffer) {
    if (buffer.dc != nullptr) {
        SelectObject(buffer.dc, buffer.previousBitmap);
        DeleteDC(buffer.dc);
    }
    if (buffer.bitmap != nullptr)
        DeleteObject(buffer.bitmap);
    buffer = BackBuffer{};
}
