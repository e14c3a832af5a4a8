#include "win32/clipboard.h"

#include <climits>

namespace win32 {

bool putEnhancedMetafile(HWND owner, const unsigned char *bytes, std::size_t size)
{
    if (size > UINT_MAX)
        return false;
    HENHMETAFILE metafile = SetEnhMetaFileBits(UINT(size), bytes);
    if (!metafile)
        return false;
    if (!OpenClipboard(owner)) {
        DeleteEnhMetaFile(metafile);
        return false;
    }
    // Once the clipboard has taken the metafile it is the clipboard's to delete.
    const bool placed = EmptyClipboard() && SetClipboardData(CF_ENHMETAFILE, metafile);
    if (!placed)
        DeleteEnhMetaFile(metafile);
    CloseClipboard();
    return placed;
}

}
