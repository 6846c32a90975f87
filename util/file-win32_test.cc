#include <windows.h>

// After windows.h, which it needs.
#include <aclapi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "util/file.h"
#include "util/plataforma.h"

namespace zorbel::util {
namespace {

namespace fs = std::filesystem;

// The SID of the user this test runs as.
PSID Usuario() {
  static std::string datos = [] {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD largo = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &largo);
    std::string d(largo, '\0');
    GetTokenInformation(token, TokenUser, d.data(), largo, &largo);
    CloseHandle(token);
    return d;
  }();
  return reinterpret_cast<TOKEN_USER*>(datos.data())->User.Sid;
}

// A file with a secret keeps an ACL of its own: not inherited from the
// folder (where others may read), two entries, the user and the system.
TEST(PrivateFileWin32Test, TheAclIsItsOwn) {
  const fs::path dir =
      fs::temp_directory_path() / ("zorbel_privado_" + std::to_string(IdDeEsteProceso()));
  fs::create_directories(dir);
  ASSERT_TRUE(WriteFilePrivate(dir / "a.key", "x"));
  ASSERT_TRUE(CreatePrivateFile(dir / "b.db"));
  ASSERT_TRUE(WriteFileAtomic(dir / "c.db", "y"));
  ASSERT_TRUE(MakePrivate(dir / "c.db"));
  for (const char* nombre : {"a.key", "b.db", "c.db"}) {
    SCOPED_TRACE(nombre);
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_EQ(
        GetNamedSecurityInfoW((dir / nombre).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &dacl, nullptr, &sd),
        static_cast<DWORD>(ERROR_SUCCESS));
    // (Wine does not report SE_DACL_PROTECTED back; the entries tell.)
    ASSERT_NE(dacl, nullptr);
    EXPECT_EQ(dacl->AceCount, 2);
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      void* ace = nullptr;
      ASSERT_TRUE(GetAce(dacl, i, &ace));
      auto* permitido = static_cast<ACCESS_ALLOWED_ACE*>(ace);
      ASSERT_EQ(permitido->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
      PSID sid = &permitido->SidStart;
      EXPECT_TRUE(IsWellKnownSid(sid, WinLocalSystemSid) || EqualSid(sid, Usuario()));
    }
    LocalFree(sd);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zorbel::util
