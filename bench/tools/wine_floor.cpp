// The floor of the Windows line of bench/speed.sh: the least a Windows program must ask of the system to do
// what the two cases do, with nothing of the updater around it (no listing, no checksum, no staging, no
// journal). Run under Wine beside `wine ovlupdate.exe`, it shows which part of the time is Wine's own.
//
//   wine_floor files URL COUNT FOLDER [noflush]  GET URL/fNNN.bin (NNN from 000) over one connection, each
//                                                 written to a new file, flushed, and renamed into FOLDER
//   wine_floor large URL FILE [nowrite]           GET URL into FILE in 256 KiB reads, flushed at the end
#include <windows.h>
#include <winhttp.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Target {
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path;
};

std::wstring Wide(const char* text) {
  std::wstring wide;
  for (; *text != '\0'; ++text) wide += static_cast<wchar_t>(static_cast<unsigned char>(*text));
  return wide;
}

Target Crack(const std::wstring& url) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return {};
  return {std::wstring(parts.lpszHostName, parts.dwHostNameLength), parts.nPort,
          std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength)};
}

// One GET on `connection`; each piece of the body goes to `take`. False when the exchange fails.
template <typename Take>
bool Get(HINTERNET connection, const std::wstring& path, std::vector<char>& buffer, const Take& take) {
  HINTERNET request = WinHttpOpenRequest(connection, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                         WINHTTP_DEFAULT_ACCEPT_TYPES, 0);
  bool ok = request != nullptr &&
            WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
            WinHttpReceiveResponse(request, nullptr);
  DWORD status = 0;
  DWORD size = sizeof status;
  ok = ok &&
       WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX) &&
       status == 200;
  while (ok) {
    DWORD read = 0;
    ok = WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &read);
    if (!ok || read == 0) break;
    ok = take(buffer.data(), read);
  }
  if (request != nullptr) WinHttpCloseHandle(request);
  return ok;
}

bool WriteAll(HANDLE file, const char* data, DWORD size) {
  DWORD written = 0;
  return WriteFile(file, data, size, &written, nullptr) && written == size;
}

int Files(HINTERNET connection, const std::wstring& base, int count, const std::wstring& folder, bool flush) {
  std::vector<char> buffer(256 * 1024);
  const std::wstring temp = folder + L"\\.floor.tmp";
  for (int i = 0; i < count; ++i) {
    wchar_t name[16];
    std::swprintf(name, 16, L"f%03d.bin", i);
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    bool ok = Get(connection, base + L"/" + name, buffer,
                  [&](const char* data, DWORD size) { return WriteAll(file, data, size); });
    ok = ok && (!flush || FlushFileBuffers(file));
    ok = CloseHandle(file) && ok;
    ok = ok && MoveFileExW(temp.c_str(), (folder + L"\\" + name).c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!ok) {
      std::fprintf(stderr, "file %d failed (%lu)\n", i, GetLastError());
      return 1;
    }
  }
  return 0;
}

int Large(HINTERNET connection, const std::wstring& path, const std::wstring& output, bool write) {
  std::vector<char> buffer(256 * 1024);
  HANDLE file = CreateFileW(output.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  bool ok = Get(connection, path, buffer,
                [&](const char* data, DWORD size) { return !write || WriteAll(file, data, size); });
  ok = ok && FlushFileBuffers(file);
  ok = CloseHandle(file) && ok;
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: wine_floor files URL COUNT FOLDER [noflush] | large URL FILE [nowrite]\n");
    return 2;
  }
  const std::string mode = argv[1];
  const Target target = Crack(Wide(argv[2]));
  HINTERNET session =
      WinHttpOpen(L"floor", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  HINTERNET connection =
      session != nullptr ? WinHttpConnect(session, target.host.c_str(), target.port, 0) : nullptr;
  if (connection == nullptr) return 1;
  if (mode == "files" && argc >= 5) {
    return Files(connection, target.path, std::atoi(argv[3]), Wide(argv[4]),
                 !(argc > 5 && std::string(argv[5]) == "noflush"));
  }
  if (mode == "large") {
    return Large(connection, target.path, Wide(argv[3]), !(argc > 4 && std::string(argv[4]) == "nowrite"));
  }
  return 2;
}
