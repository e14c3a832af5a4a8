#pragma once

// The clipboard on the Win32 API. No Qt here: this builds with a Windows
// cross-compiler and runs under Wine in the tests, as it does in the program.

#include <cstddef>
#include <windows.h>

namespace win32 {

// Empties the clipboard and puts the enhanced metafile `bytes` on it as its only
// content (CF_ENHMETAFILE; the system derives its other picture formats from it).
// False when the bytes are no metafile, the clipboard cannot be opened (another
// program holds it) or it does not take the metafile; the clipboard is then as it was,
// except that a refused metafile leaves it empty. `owner` is a window of the
// program: a clipboard emptied while opened without a window has no owner, and
// Windows then refuses SetClipboardData.
bool putEnhancedMetafile(HWND owner, const unsigned char *bytes, std::size_t size);

}
