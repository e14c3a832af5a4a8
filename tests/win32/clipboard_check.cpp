// Puts an enhanced metafile file on the clipboard through the Win32 core, after
// some text, and says what the clipboard then holds:
//
//   clipboard_check <in.emf> [held]
//
// prints "put: yes" or "put: no" (after "held: yes" when the other thread had it), then "formats: <each format, in the
// clipboard's order>" and "same bytes: yes" or "same bytes: no" (the metafile's bytes on the clipboard against the
// file's). With "held", another thread holds the clipboard open meanwhile. Exit code 0 when all of this could be found
// out.

#include "win32/clipboard.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>
#include <windows.h>

namespace {
bool putText(HWND owner, const wchar_t *text)
{
    if (!OpenClipboard(owner))
        return false;
    EmptyClipboard();
    const std::size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    bool placed = false;
    if (memory) {
        std::memcpy(GlobalLock(memory), text, bytes);
        GlobalUnlock(memory);
        placed = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
        if (!placed)
            GlobalFree(memory);
    }
    CloseClipboard();
    return placed;
}
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: clipboard_check <in.emf> [held]\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The program's window, which owns what it puts on the clipboard.
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!owner) {
        std::fprintf(stderr, "no window\n");
        return 3;
    }
    if (!putText(owner, L"earlier contents")) {
        std::fprintf(stderr, "no clipboard\n");
        return 3;
    }

    bool put = false;
    bool held = false;
    if (argc > 2 && std::strcmp(argv[2], "held") == 0) {
        HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // A window holds it: the clipboard takes a second opening without one as the first's.
        std::thread holder([&] {
            HWND window
                = CreateWindowExW(0, L"STATIC", L"holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            const bool open = window && OpenClipboard(window);
            held = open;
            SetEvent(opened);
            WaitForSingleObject(done, INFINITE);
            if (open)
                CloseClipboard();
            if (window)
                DestroyWindow(window);
        });
        WaitForSingleObject(opened, INFINITE);
        put = win32::putEnhancedMetafile(owner, bytes.data(), bytes.size());
        SetEvent(done);
        holder.join();
        CloseHandle(opened);
        CloseHandle(done);
        std::printf("held: %s\n", held ? "yes" : "no");
    } else {
        put = win32::putEnhancedMetafile(owner, bytes.data(), bytes.size());
    }
    std::printf("put: %s\n", put ? "yes" : "no");

    if (!OpenClipboard(nullptr)) {
        std::fprintf(stderr, "cannot open the clipboard to look\n");
        return 4;
    }
    std::printf("formats:");
    for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format))
        std::printf(" %u", format);
    std::printf("\n");
    bool same = false;
    if (auto *metafile = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE))) {
        std::vector<unsigned char> held(GetEnhMetaFileBits(metafile, 0, nullptr));
        same = GetEnhMetaFileBits(metafile, UINT(held.size()), held.data()) == held.size() && held == bytes;
    }
    std::printf("same bytes: %s\n", same ? "yes" : "no");
    CloseClipboard();
    DestroyWindow(owner);
    return 0;
}
