// Renders the Windows dialogs as PNG pictures for docs/dialogs-windows.md: each dialog opens as the program
// opens it, is taken from the screen once drawn, and its sizes are listed beside it (window and client area
// in pixels, client area in its own dialog units).
// Usage: render_dialogs_win32.exe FOLDER [SUFFIX]   (SUFFIX such as "@2x", added to each file name)
#include <windows.h>

#include <commctrl.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/sample_inputs.h"
#include "tests/ui/win32/dialog_driver.h"
#include "ui/texts.h"
#include "ui/win32/about_box.h"
#include "ui/win32/checking_window.h"
#include "ui/win32/control_ids.h"
#include "ui/win32/look.h"
#include "ui/win32/message_dialog.h"
#include "ui/win32/update_window.h"

namespace {

// Appends the highest byte first, as PNG requires for its integers: 288 is 0x120 and becomes 00 00
// 01 20.
void PutBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// Appends one PNG chunk: length, type, data, checksum. The length counts the data alone, while the
// CRC covers the type as well, which is why the two are joined first. Empty data is valid and
// gives a length of 0, as IEND needs. The type must have four characters, since exactly four are
// read.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  PutBigEndian(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                     static_cast<uInt>(typed.size()))));
}

// The window as the screen shows it, frame included, as an RGB PNG.
bool Capture(HWND window, const std::string& path) {
  RECT frame{};
  GetWindowRect(window, &frame);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  // The negative height makes the bitmap top-down, so row 0 is the top row, the order PNG wants.
  // At 32 bits a pixel, rows need no padding and a pixel's offset is simply (y * width + x) * 4.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  // The source is the screen, not the window, so anything lying over the window would be in the
  // picture too.
  BitBlt(memory, 0, 0, width, height, screen, frame.left, frame.top, SRCCOPY);
  // GDI may batch its drawing; the flush makes sure the copy is done before the pixels are read
  // directly from memory.
  GdiFlush();
  std::string raw;
  const auto* pixels = static_cast<const std::uint8_t*>(bits);
  for (int y = 0; y < height; ++y) {
    // Each PNG row begins with a filter byte, 0 for unfiltered. A picture of 300 by 100 thus takes
    // 100 * (1 + 3 * 300) = 90100 bytes before compression.
    raw += '\0';
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = pixels + (static_cast<std::size_t>(y) * width + x) * 4;
      // The bitmap stores blue, green, red and an unused byte; PNG wants red first, so the order
      // is reversed and the fourth byte dropped.
      raw += static_cast<char>(p[2]);
      raw += static_cast<char>(p[1]);
      raw += static_cast<char>(p[0]);
    }
  }
  // A bitmap must not be deleted while selected into a device context, so the old one goes back
  // first.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  // On entry packedSize is the room available, the worst case for this input; compress2 replaces
  // it with the size really used, and the string is then cut to that.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  packed.resize(packedSize);
  std::string header;
  PutBigEndian(header, static_cast<std::uint32_t>(width));
  PutBigEndian(header, static_cast<std::uint32_t>(height));
  // Eight bits a channel and colour type 2, RGB, then zeros for the compression, filter and
  // interlace methods. The explicit length is needed because a plain C string would stop at the
  // first zero byte.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  std::ofstream file(path, std::ios::binary);
  file << png;
  return static_cast<bool>(file);
}

// One picture to take. Two threads share it: the main thread runs open, which blocks while the
// window is up, and the taker thread finds the window by its caption, runs act if there is one,
// and posts closeWith so that open can return.
struct Shot {
  std::string name;
  std::string caption;                 // of the dialog to take
  std::function<void()> open;          // opens it, modal, on this thread
  std::function<void(HWND)> act = {};  // before the picture
  int closeWith = IDCANCEL;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: render_dialogs_win32 FOLDER [SUFFIX]\n";
    return 2;
  }
  const std::string folder = argv[1];
  const std::string suffix = argc > 2 ? argv[2] : "";
  // Registers the tree and progress bar classes before any dialog that holds such controls is
  // created.
  const INITCOMMONCONTROLSEX classes{sizeof classes,
                                     ICC_STANDARD_CLASSES | ICC_TREEVIEW_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&classes);

  const ovl::win32::Look plain;
  const ovl::win32::Look skin = ovl::win32::Look::Skin(96);
  const ovl::RunInputs inputs = ovl::test::SampleInputs();
  const ovl::win32::MessageSetup plainSetup{&plain, false, nullptr};
  const ovl::win32::MessageSetup skinSetup{&skin, false, nullptr};
  auto notice = [](ovl::Notice which, const ovl::win32::MessageSetup& setup) {
    // The notice is copied but the setup is held by reference, so a setup passed here must outlive
    // the shots. Both setups are locals of main and in turn point to the looks declared above
    // them.
    return [which, &setup] { ovl::win32::ShowNoticeDialog(nullptr, which, setup); };
  };
  auto tickFirst = [](HWND dialog) {
    const HWND tree = GetDlgItem(dialog, OVL_TREE);
    const auto items = ovl::test::TreeItems(tree);
    if (!items.empty()) ovl::test::ClickCheckBox(tree, items[0]);
    // The click is only posted, so the count is awaited before the picture. If it does not come to
    // 1 within five seconds, the picture is taken anyway.
    ovl::test::WaitUntil([&] { return ovl::test::Text(dialog, OVL_COUNT) == "1"; }, std::chrono::seconds(5));
  };
  const ovl::win32::Message question{ovl::texts::QuestionCaption(ovl::Question::AddNewStationsToPersonalList),
                                     ovl::texts::QuestionText(ovl::Question::AddNewStationsToPersonalList),
                                     ovl::win32::MessageIcon::Question, true};
  const std::vector<Shot> shots = {
      {"update-dialog", ovl::texts::kUpdateCaption,
       [&] { ovl::win32::UpdateWindow(inputs, plain, false).Run(); }, tickFirst},
      {"update-dialog-skinned", ovl::texts::kUpdateCaption,
       [&] { ovl::win32::UpdateWindow(inputs, skin, false).Run(); }, tickFirst},
      {"notice-no-server-list", ovl::texts::NoticeCaption(ovl::Notice::NoServerList),
       notice(ovl::Notice::NoServerList, plainSetup)},
      {"notice-nothing-new", ovl::texts::NoticeCaption(ovl::Notice::NothingNew),
       notice(ovl::Notice::NothingNew, plainSetup)},
      {"notice-nothing-new-skinned", ovl::texts::NoticeCaption(ovl::Notice::NothingNew),
       notice(ovl::Notice::NothingNew, skinSetup)},
      {"notice-unreachable", ovl::texts::NoticeCaption(ovl::Notice::Unreachable),
       notice(ovl::Notice::Unreachable, plainSetup)},
      {"notice-nothing-selected", ovl::texts::NoticeCaption(ovl::Notice::NothingSelected),
       notice(ovl::Notice::NothingSelected, plainSetup)},
      {"question-personal-list", question.caption,
       [&] { ovl::win32::ShowMessage(nullptr, question, plainSetup); }},
      {"question-personal-list-skinned", question.caption,
       [&] { ovl::win32::ShowMessage(nullptr, question, skinSetup); }},
      {"about-box", ovl::texts::kAboutCaption, [&] { ovl::win32::RunAboutBox(nullptr, plain); }},
      {"checking-window", ovl::texts::kUpdateCaption,
       [&] {
         ovl::win32::RunCheckInWindow(
             [](const ovl::CheckHooks& hooks) {
               hooks.onAsking("http://mises-a-jour.example/ovl");
               // Keeps the checking window open until the taker has its picture and posts the
               // cancel that sets the stop, or for 30 seconds at most. The zero delay below makes
               // the window show without waiting.
               ovl::test::WaitUntil([&] { return hooks.stop->Stopped(); }, std::chrono::seconds(30));
               return ovl::ServerChoice{};
             },
             plain, std::chrono::milliseconds(0));
       }},
  };

  std::ofstream sizes(folder + "/sizes" + suffix + ".txt");
  for (const Shot& shot : shots) {
    // Started before open, which does not return until the window closes. The taker waits up to 20
    // seconds for the caption to appear.
    std::thread taker([&] {
      const HWND dialog = ovl::test::WaitForDialog(shot.caption, std::chrono::seconds(20));
      if (dialog == nullptr) {
        std::cerr << shot.name << ": no window\n";
        return;
      }
      if (shot.act) shot.act(dialog);
      // Drawn, then left a moment for the display to show it.
      RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
      SendMessageW(dialog, WM_NULL, 0, 0);
      // Leaves the desktop time to compose the redrawn window, since Capture copies what is on the
      // screen.
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      RECT frame{}, client{};
      GetWindowRect(dialog, &frame);
      GetClientRect(dialog, &client);
      const SIZE units = ovl::test::ClientSizeInDialogUnits(dialog);
      sizes << shot.name << ": window " << frame.right - frame.left << " x " << frame.bottom - frame.top
            << " px, client " << client.right << " x " << client.bottom << " px = " << units.cx << " x "
            << units.cy << " dialog units\n";
      if (!Capture(dialog, folder + "/" + shot.name + suffix + ".png"))
        std::cerr << shot.name << ": not written\n";
      // Posted, so the taker does not wait for the dialog to handle its own closing.
      PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(shot.closeWith), 0);
    });
    shot.open();
    // Joined before the next shot because several shots share a caption: the next search must not
    // meet this window, and the taker uses this turn's shot and the common sizes stream.
    taker.join();
  }
  return 0;
}
