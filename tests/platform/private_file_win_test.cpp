#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>

#include <gtest/gtest.h>

#include <string>

#include "base/wide_names.h"
#include "platform/private_file.h"
#include "tests/support/temp_dir.h"

namespace ovl::platform {
namespace {

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(PrivateFileWinTest, ANewFileOnlyItsOwnerMayOpenNeverReplacing) {
  test::TempDir dir;
  const std::string path = dir.Path() + "secret.key";
  const PrivateFileWriting written = WriteNewPrivateFile(path, std::string("key\r\n\0", 6));
  ASSERT_EQ(written.fault, PrivateFileFault::kNone) << written.error;
  EXPECT_EQ(dir.Read("secret.key"), std::string("key\r\n\0", 6));
  EXPECT_EQ(WriteNewPrivateFile(path, "other").fault, PrivateFileFault::kExists);
  EXPECT_EQ(dir.Read("secret.key"), std::string("key\r\n\0", 6));
  EXPECT_EQ(WriteNewPrivateFile(dir.Path() + "missing/secret.key", "x").fault, PrivateFileFault::kCreate);
  // Wine does not give back the access list the file was created with (it reads two entries, not protected):
  // what the list holds is for Windows to show (docs/windows.md).
  if (UnderWine()) GTEST_SKIP() << "the access list is Windows' to check";
  // One entry, the user's, and nothing inherited from the folder.
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(WideName(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &acl, nullptr, &descriptor),
            ERROR_SUCCESS);
  ASSERT_NE(acl, nullptr);
  EXPECT_EQ(acl->AceCount, 1);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  EXPECT_TRUE(control & SE_DACL_PROTECTED);
  LocalFree(descriptor);
}

}  // namespace
}  // namespace ovl::platform
