// Plays an enhanced metafile into a 32-bit DIB section of a given size, filled
// with a background colour first, and writes the pixels as a BMP file.
//
//   emf_player <in.emf | clipboard> <width> <height> <out.bmp> [background as RRGGBB hex]
//
// With "clipboard" the metafile is the one on the clipboard, which another
// program put there, and the player first prints "formats: <each format the
// clipboard holds, in its order>".

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>
#include <windows.h>

namespace {
// A file that cannot be opened gives an empty vector, just as an empty file does, and main() turns
// both away with the same check.
std::vector<unsigned char> readFile(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

HENHMETAFILE fromFile(const char *path)
{
    const std::vector<unsigned char> bytes = readFile(path);
    return bytes.empty() ? nullptr : SetEnhMetaFileBits(UINT(bytes.size()), bytes.data());
}

// A copy of its own: the clipboard's handle is the clipboard's.
HENHMETAFILE fromClipboard()
{
    if (!OpenClipboard(nullptr)) {
        std::fprintf(stderr, "cannot open the clipboard\n");
        return nullptr;
    }
    std::printf("formats:");
    for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format))
        std::printf(" %u", format);
    std::printf("\n");
    std::fflush(stdout);
    const auto held = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
    const HENHMETAFILE own = held ? CopyEnhMetaFileW(held, nullptr) : nullptr;
    CloseClipboard();
    return own;
}

bool writeBmp(const char *path, const unsigned int *pixels, int width, int height)
{
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = -height; // rows from the top, as in the DIB section
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    // Pixels of four bytes keep each row a multiple of four, so the rows need no padding: 3 by 2
    // pixels take 24 bytes.
    const DWORD pixelBytes = DWORD(width) * DWORD(height) * 4;
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly, at 14 + 40 = 54 bytes.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + pixelBytes;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(&file), sizeof file);
    out.write(reinterpret_cast<const char *>(&info), sizeof info);
    out.write(reinterpret_cast<const char *>(pixels), pixelBytes);
    // A failed open leaves the stream failed through the later writes, so this one test covers it
    // too.
    return bool(out);
}
}

int main(int argc, char **argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: emf_player <in.emf> <width> <height> <out.bmp> [RRGGBB]\n");
        return 2;
    }
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    const unsigned int background = argc > 5 ? unsigned(std::strtoul(argv[5], nullptr, 16)) : 0x808080;
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "nothing to play\n");
        return 2;
    }
    const HENHMETAFILE emf = std::strcmp(argv[1], "clipboard") == 0 ? fromClipboard() : fromFile(argv[1]);
    if (!emf) {
        std::fprintf(stderr, "not a metafile\n");
        return 3;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc || !dib || !bits) {
        std::fprintf(stderr, "no DIB section\n");
        return 4;
    }
    HGDIOBJ old = SelectObject(dc, dib);
    auto *pixels = static_cast<unsigned int *>(bits);
    for (int i = 0; i < width * height; ++i)
        pixels[i] = background; // 0x00RRGGBB is the DIB's blue, green, red order
    const RECT frame{0, 0, width, height};
    const bool played = PlayEnhMetaFile(dc, emf, &frame);
    GdiFlush();
    const bool written = writeBmp(argv[4], pixels, width, height);
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
    DeleteEnhMetaFile(emf);
    if (!played)
        std::fprintf(stderr, "PlayEnhMetaFile failed\n");
    return played && written ? 0 : 5;
}
