// Finds the shell's message box in the same wine session, prints what it says, saves a picture of
// it (a 24-bit BMP) and presses its OK button, so that the shell can end the way it would for a
// user. usage: qimo_message_box_probe.exe <picture.bmp> [seconds to wait, default 60]
#include <cstdio>
#include <string>
#include <vector>

#include "check.h"

using qimo::win32_test::narrow;

namespace {

HWND find_box(int seconds) {
  for (int waited = 0; waited < seconds * 10; ++waited) {
    HWND box = FindWindowW(L"#32770", L"QIMO ERP");
    if (box && IsWindowVisible(box)) return box;
    Sleep(100);
  }
  return nullptr;
}

// The box's static text (the dialog item of a message box's text is 0xFFFF).
std::wstring box_text(HWND box) {
  wchar_t text[4096] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 4096);
  return text;
}

bool save_picture(HWND box, const std::wstring& path) {
  RECT rect{};
  GetWindowRect(box, &rect);
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  SelectObject(memory, old);

  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;  // bottom-up rows, as BMP files keep them
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  const DWORD row = ((width * 3 + 3) / 4) * 4;
  std::vector<unsigned char> pixels(static_cast<size_t>(row) * height);
  GetDIBits(memory, bitmap, 0, height, pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
            DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  BITMAPFILEHEADER file_header{};
  file_header.bfType = 0x4D42;
  file_header.bfOffBits = sizeof file_header + sizeof info;
  file_header.bfSize = file_header.bfOffBits + static_cast<DWORD>(pixels.size());
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (!file) return false;
  std::fwrite(&file_header, sizeof file_header, 1, file);
  std::fwrite(&info, sizeof info, 1, file);
  std::fwrite(pixels.data(), 1, pixels.size(), file);
  std::fclose(file);
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  HWND box = find_box(argc > 2 ? _wtoi(argv[2]) : 60);
  if (!box) {
    std::printf("box=none\n");
    return 1;
  }
  // Let it paint before the picture is taken.
  Sleep(500);
  std::printf("box=found\n");
  std::printf("picture=%s\n", save_picture(box, argv[1]) ? "saved" : "failed");
  std::printf("text=%s\n", narrow(box_text(box)).c_str());
  std::fflush(stdout);
  // OK: the box closes and the shell goes on to its end.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return 0;
}
