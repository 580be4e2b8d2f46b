// Renders the Windows dialogs as PNG pictures for docs/dialogs-windows.md: each dialog opens as the program
// opens it, is taken from the screen once drawn, and its sizes are listed beside it (window and client area
// in pixels, client area in its own dialog units).
// Usage: render_dialogs_win32.exe FOLDER [SUFFIX]   (SUFFIX such as "@2x", added to each file name)
#include <windows.h>

#include <commctrl.h>
#include <zlib.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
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

// Calls made on the dialogs' own thread, as the run makes its calls: a timer of that thread runs them from
// the modal loop of whichever dialog is open, and the caller waits for each.
class DialogThread {
 public:
  DialogThread() { SetTimer(nullptr, 0, 20, &DialogThread::Tick); }

  static void Call(std::function<void()> call) {
    std::unique_lock lock(mutex_);
    calls_.push_back(std::move(call));
    const std::size_t mine = ++queued_;
    done_.wait(lock, [&] { return ran_ >= mine; });
  }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    std::deque<std::function<void()>> calls;
    {
      std::lock_guard lock(mutex_);
      calls.swap(calls_);
    }
    for (auto& call : calls) {
      call();
      std::lock_guard lock(mutex_);
      ++ran_;
      done_.notify_all();
    }
  }

  static inline std::mutex mutex_;
  static inline std::condition_variable done_;
  static inline std::deque<std::function<void()>> calls_;
  static inline std::size_t queued_ = 0;
  static inline std::size_t ran_ = 0;
};

struct Shot {
  std::string name;
  std::string caption;         // of the dialog to take
  std::function<void()> open;  // opens it, modal, on this thread
  // Before the picture: brings the dialog where it is shown, and gives the window to take when another
  // (a message it opened) is the picture.
  std::function<std::optional<HWND>(HWND)> act = {};
  int closeWith = IDCANCEL;
};

using Kind = ovl::Progress::Kind;
// A 200 MB update: the station pages and logos are in, the program's largest file is under way.
constexpr std::int64_t kRunTotal = 209'715'200;
ovl::Progress LargeDownload() {
  ovl::Progress progress{ovl::Batch::Software,
                         1,
                         3,
                         91234,
                         207303,
                         "Ondaleo.exe",
                         Kind::Receiving,
                         91'234'567,
                         207'303'200,
                         93'646'567,
                         kRunTotal,
                         3'400'000,
                         {}};
  progress.secondsLeft = (kRunTotal - progress.runDoneBytes) / 3'400'000;
  return progress;
}

// The run's calls that bring the dialog to a point of a run, made as the run makes them.
void TickAll(ovl::win32::UpdateWindow& window, HWND dialog) {
  DialogThread::Call([&window, dialog] {
    const HWND tree = GetDlgItem(dialog, OVL_TREE);
    for (const HTREEITEM item : ovl::test::TreeItems(tree)) TreeView_SetCheckState(tree, item, TRUE);
    SendMessageW(dialog, ovl::win32::kCountMessage, 0, 0);
    window.OnPhase(ovl::RunPhase::Running);
  });
}

void Download(ovl::win32::UpdateWindow& window, HWND dialog) {
  TickAll(window, dialog);
  DialogThread::Call([&window] {
    window.OnProgress({ovl::Batch::Logos,
                       4,
                       10,
                       184,
                       412,
                       "fip.gif",
                       Kind::FileStarted,
                       184'000,
                       412'000,
                       2'184'000,
                       kRunTotal,
                       {},
                       {}});
    window.OnProgress(LargeDownload());
  });
}

void Finish(ovl::win32::UpdateWindow& window, HWND dialog) {
  Download(window, dialog);
  DialogThread::Call([&window] {
    window.OnProgress({ovl::Batch::Software, 3, 3, 207303, 207303, "", Kind::BatchDone, 207'303'200,
                       207'303'200, kRunTotal, kRunTotal, 3'400'000, 0});
    window.OnStep(ovl::RunStep::ClosingMainProgram);
    window.OnStep(ovl::RunStep::BuildingRadioPage);
    window.OnPhase(ovl::RunPhase::Finished);
  });
}

// A listing that did not come: its error with the next step, over the dialog.
std::optional<HWND> Fail(ovl::win32::UpdateWindow& window, HWND dialog) {
  TickAll(window, dialog);
  DialogThread::Call([&window] {
    window.OnProgress({ovl::Batch::Radios, 0, 0, 0, 0, "", Kind::FileStarted, 0, 0, 0, 0, {}, {}});
    window.OnError({ovl::RunErrorKind::ListingFailed, {}, true}, [] {});
  });
  return ovl::test::WaitForDialog(ovl::texts::kErrorCaption, std::chrono::seconds(20));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: render_dialogs_win32 FOLDER [SUFFIX]\n";
    return 2;
  }
  const std::string folder = argv[1];
  const std::string suffix = argc > 2 ? argv[2] : "";
  const INITCOMMONCONTROLSEX classes{sizeof classes,
                                     ICC_STANDARD_CLASSES | ICC_TREEVIEW_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&classes);

  const ovl::win32::Look plain;
  const ovl::win32::Look skin = ovl::win32::Look::Skin(96);
  const ovl::RunInputs inputs = ovl::test::SampleInputs();
  const ovl::win32::MessageSetup plainSetup{&plain, false, nullptr};
  const ovl::win32::MessageSetup skinSetup{&skin, false, nullptr};
  // Start-up says what is installed under the nothing-new notice.
  ovl::Offer installed;
  installed.installedSoftware = "2.1";
  installed.installedRadioList = "45";
  const std::string installedVersions = ovl::texts::InstalledVersions(installed);
  auto notice = [&installedVersions](ovl::Notice which, const ovl::win32::MessageSetup& setup) {
    return [which, &setup, &installedVersions] {
      ovl::win32::ShowNoticeDialog(nullptr, which, setup,
                                   which == ovl::Notice::NothingNew ? installedVersions : std::string());
    };
  };
  const DialogThread dialogThread;
  auto tickFirst = [](HWND dialog) -> std::optional<HWND> {
    const HWND tree = GetDlgItem(dialog, OVL_TREE);
    const auto items = ovl::test::TreeItems(tree);
    if (!items.empty()) ovl::test::ClickCheckBox(tree, items[0]);
    ovl::test::WaitUntil([&] { return ovl::test::Text(dialog, OVL_COUNT) == "1"; }, std::chrono::seconds(5));
    return std::nullopt;
  };
  // The update dialog at a point of a run, in a look.
  std::optional<ovl::win32::UpdateWindow> window;
  auto runShot = [&](const char* name, const ovl::win32::Look& look, auto drive) {
    return Shot{name, ovl::texts::kUpdateCaption,
                [&, &look = look] {
                  window.emplace(inputs, look, false);
                  window->Run();
                  window.reset();
                },
                [&, drive](HWND dialog) -> std::optional<HWND> { return drive(*window, dialog); }};
  };
  const auto download = [](ovl::win32::UpdateWindow& w, HWND d) -> std::optional<HWND> {
    Download(w, d);
    return std::nullopt;
  };
  const auto finish = [](ovl::win32::UpdateWindow& w, HWND d) -> std::optional<HWND> {
    Finish(w, d);
    return std::nullopt;
  };
  const ovl::win32::Message question{ovl::texts::QuestionCaption(ovl::Question::AddNewStationsToPersonalList),
                                     ovl::texts::QuestionText(ovl::Question::AddNewStationsToPersonalList),
                                     ovl::win32::MessageIcon::Question, true};
  const std::vector<Shot> shots = {
      {"update-dialog", ovl::texts::kUpdateCaption,
       [&] { ovl::win32::UpdateWindow(inputs, plain, false).Run(); }, tickFirst},
      {"update-dialog-skinned", ovl::texts::kUpdateCaption,
       [&] { ovl::win32::UpdateWindow(inputs, skin, false).Run(); }, tickFirst},
      runShot("update-dialog-download", plain, download),
      runShot("update-dialog-download-skinned", skin, download),
      runShot("update-dialog-done", plain, finish),
      runShot("update-dialog-done-skinned", skin, finish),
      runShot("run-error", plain, Fail),
      runShot("run-error-skinned", skin, Fail),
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
               ovl::test::WaitUntil([&] { return hooks.stop->Stopped(); }, std::chrono::seconds(30));
               return ovl::ServerChoice{};
             },
             plain, std::chrono::milliseconds(0));
       }},
  };

  std::ofstream sizes(folder + "/sizes" + suffix + ".txt");
  for (const Shot& shot : shots) {
    std::thread taker([&] {
      const HWND dialog = ovl::test::WaitForDialog(shot.caption, std::chrono::seconds(20));
      if (dialog == nullptr) {
        std::cerr << shot.name << ": no window\n";
        return;
      }
      HWND taken = dialog;
      if (shot.act) {
        if (const auto other = shot.act(dialog)) taken = *other;
      }
      if (taken == nullptr) {
        std::cerr << shot.name << ": no window to take\n";
        taken = dialog;
      }
      // Drawn, then left a moment for the display to show it.
      RedrawWindow(taken, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
      SendMessageW(taken, WM_NULL, 0, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      RECT frame{}, client{};
      GetWindowRect(taken, &frame);
      GetClientRect(taken, &client);
      const SIZE units = ovl::test::ClientSizeInDialogUnits(taken);
      sizes << shot.name << ": window " << frame.right - frame.left << " x " << frame.bottom - frame.top
            << " px, client " << client.right << " x " << client.bottom << " px = " << units.cx << " x "
            << units.cy << " dialog units\n";
      if (!Capture(taken, folder + "/" + shot.name + suffix + ".png"))
        std::cerr << shot.name << ": not written\n";
      // A message taken is closed first, then the dialog under it.
      if (taken != dialog) {
        PostMessageW(taken, WM_COMMAND, IDOK, 0);
        ovl::test::WaitUntilClosed(taken, std::chrono::seconds(20));
      }
      PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(shot.closeWith), 0);
    });
    shot.open();
    taker.join();
  }
  return 0;
}
