// SPDX-License-Identifier: GPL-3.0-or-later
// The provider stand-in: key derivation against the legacy provider's key
// streams, the key store, and the context's lifecycle.
#include <gtest/gtest.h>
#include <quendavir/legacy.h>

#include <sys/stat.h>
#include <memory>

#include <functional>
#include <future>

#include "provider/key_store.h"
#include "provider/provider.h"
#include "test_support.h"

namespace quendavir {
namespace {

using namespace provider;
using testing::FromHex;
using testing::LoadVectors;
using testing::TempKeyStore;

// The first bytes that the key derived from a key text enciphers zeros into.
std::string keyStream(HCRYPTPROV context, const std::string& keyText, std::size_t length) {
    // Enciphering zeros returns the RC4 key stream itself, since each output byte is a stream byte
    // XORed with zero. The key and hash are freed before returning, so LiveObjectCount can reach
    // zero.
    HCRYPTHASH hash = 0;
    HCRYPTKEY key = 0;
    EXPECT_TRUE(CryptCreateHash(context, CALG_MD5, 0, 0, &hash));
    EXPECT_TRUE(
        CryptHashData(hash, reinterpret_cast<const BYTE*>(keyText.data()), static_cast<DWORD>(keyText.size()), 0));
    // The MD5 hash of the key text feeds CryptDeriveKey with no flags.
    EXPECT_TRUE(CryptDeriveKey(context, CALG_RC4, hash, 0, &key));
    std::string buffer(length, '\0');
    DWORD n = static_cast<DWORD>(length);
    // Final is TRUE, and the buffer size equals the data size because RC4 adds no padding, so n
    // must come back unchanged.
    EXPECT_TRUE(CryptEncrypt(key, 0, TRUE, 0, reinterpret_cast<BYTE*>(buffer.data()), &n, n));
    EXPECT_EQ(n, length);
    EXPECT_TRUE(CryptDestroyKey(key));
    EXPECT_TRUE(CryptDestroyHash(hash));
    return buffer;
}

HCRYPTPROV acquire(DWORD flags) {
    HCRYPTPROV context = 0;
    // Returns 0 on failure so that callers can compare the handle against 0.
    return CryptAcquireContextA(&context, "Quendavir", MS_DEF_PROV_A, PROV_RSA_FULL, flags) ? context : 0;
}

TEST(Provider, DerivedKeyGivesTheLegacyKeyStream) {
    TempKeyStore store;
    const HCRYPTPROV context = acquire(CRYPT_NEWKEYSET);
    ASSERT_NE(context, 0u);
    for (const auto& v : LoadVectors("keystream.jsonl")) {
        const std::string expected = FromHex(v.at("keystream_hex").get<std::string>());
        // Each vector gives its key text and stream as hex, and the stream's length sets how many
        // bytes are compared.
        EXPECT_EQ(keyStream(context, FromHex(v.at("key_text_hex").get<std::string>()), expected.size()), expected)
            << v.at("key_text_hex");
    }
    EXPECT_TRUE(CryptReleaseContext(context, 0));
    // Once every hash and key is destroyed and the context released, no provider objects remain.
    EXPECT_EQ(LiveObjectCount(), 0u);
}

TEST(Provider, FinalCallRestartsTheKeyStreamAndDecryptUndoesEncrypt) {
    TempKeyStore store;
    const HCRYPTPROV context = acquire(CRYPT_NEWKEYSET);
    HCRYPTHASH hash = 0;
    HCRYPTKEY key = 0;
    ASSERT_TRUE(CryptCreateHash(context, CALG_MD5, 0, 0, &hash));
    ASSERT_TRUE(CryptHashData(hash, reinterpret_cast<const BYTE*>("pw0"), 3, 0));
    ASSERT_TRUE(CryptDeriveKey(context, CALG_RC4, hash, 0, &key));
    EXPECT_FALSE(CryptHashData(hash, reinterpret_cast<const BYTE*>("x"), 1, 0)) << "a hash a key came from is finished";
    std::string text = "some text", first = text;
    DWORD n = static_cast<DWORD>(text.size());
    // Both calls pass Final as TRUE, so the second starts the key stream again and must give the
    // same cipher text as the first.
    ASSERT_TRUE(CryptEncrypt(key, 0, TRUE, 0, reinterpret_cast<BYTE*>(first.data()), &n, n));
    std::string second = text;
    ASSERT_TRUE(CryptEncrypt(key, 0, TRUE, 0, reinterpret_cast<BYTE*>(second.data()), &n, n));
    EXPECT_EQ(first, second);
    EXPECT_NE(first, text);
    // Decrypting with Final restarts the stream as well, so it XORs the same bytes back and
    // restores the text.
    ASSERT_TRUE(CryptDecrypt(key, 0, TRUE, 0, reinterpret_cast<BYTE*>(first.data()), &n));
    EXPECT_EQ(first, text);
    EXPECT_TRUE(CryptDestroyKey(key));
    EXPECT_TRUE(CryptDestroyHash(hash));
    EXPECT_FALSE(CryptDestroyKey(key)) << "a handle is freed once";
    EXPECT_TRUE(CryptReleaseContext(context, 0));
}

TEST(Provider, RefusesWhatItDoesNotOffer) {
    TempKeyStore store;
    HCRYPTPROV context = 0;
    // Only the default provider name is offered; any other name fails.
    EXPECT_FALSE(CryptAcquireContextA(&context, "Quendavir", "Another Provider", PROV_RSA_FULL, CRYPT_NEWKEYSET));
    // A container name holding a relative path such as "../escape" is refused as well.
    EXPECT_FALSE(CryptAcquireContextA(&context, "../escape", MS_DEF_PROV_A, PROV_RSA_FULL, CRYPT_NEWKEYSET));
    context = acquire(CRYPT_NEWKEYSET);
    HCRYPTHASH hash = 0;
    // RC4 is not a hash algorithm, and 12345 is no context handle this provider gave out. Neither
    // failure may write a hash handle.
    EXPECT_FALSE(CryptCreateHash(context, CALG_RC4, 0, 0, &hash));
    EXPECT_FALSE(CryptCreateHash(12345, CALG_MD5, 0, 0, &hash));
    EXPECT_EQ(hash, 0u);
    CryptReleaseContext(context, 0);
}

TEST(KeyStore, FirstConnectionCreatesLaterOnesOpen) {
    TempKeyStore store;
    ASSERT_FALSE(std::filesystem::exists(store.container()));
    // The store starts with no container, so flags 0, which only open one, fail.
    EXPECT_EQ(acquire(0), 0u) << "opening needs an existing container";

    HCRYPTPROV created = acquire(CRYPT_NEWKEYSET);
    ASSERT_NE(created, 0u);
    struct stat info {};
    ASSERT_EQ(::stat(store.container().c_str(), &info), 0);
    // The container file is readable and writable by its owner only, and its folder is 0700.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(store.container().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    CryptReleaseContext(created, 0);

    // Once the container exists, CRYPT_NEWKEYSET fails and flags 0 open it.
    EXPECT_EQ(acquire(CRYPT_NEWKEYSET), 0u) << "the container exists now";
    HCRYPTPROV opened = acquire(0);
    EXPECT_NE(opened, 0u);
    CryptReleaseContext(opened, 0);

    // ConnectCSP and DisconnectCSP drive the legacy session over the same store.
    EXPECT_TRUE(ConnectCSP());
    EXPECT_TRUE(IsConnected());
    DisconnectCSP();
    EXPECT_FALSE(IsConnected());
    DisconnectCSP();  // a second release does nothing
    EXPECT_EQ(LiveObjectCount(), 0u);
}

TEST(KeyStore, UnusableHomeFailsCleanly) {
    // Each case prepares a data home that breaks a different step of making the container.
    const auto fileWhereFolderGoes = [](const std::filesystem::path& home) {
        std::filesystem::create_directories(home / "quendavir");
        std::ofstream(home / "quendavir" / "keys") << "x";
        return home;
    };
    const auto folderWhereContainerGoes = [](const std::filesystem::path& home) {
        std::filesystem::create_directories(home / "quendavir" / "keys" / "Quendavir");
        return home;
    };
    // /proc takes no new folders, not even from root, who ignores file modes.
    const auto unwritable = [](const std::filesystem::path&) { return std::filesystem::path("/proc"); };
    const std::pair<const char*, std::function<std::filesystem::path(const std::filesystem::path&)>> cases[] = {
        {"a file where the keys folder goes", fileWhereFolderGoes},
        {"a folder where the container goes", folderWhereContainerGoes},
        {"a home that cannot be written", unwritable},
    };
    for (const auto& [what, prepare] : cases) {
        SCOPED_TRACE(what);
        testing::TempDir temp;
        // ScopedEnv points XDG_DATA_HOME at the prepared home for this case only.
        testing::ScopedEnv xdg("XDG_DATA_HOME", prepare(temp.path()).string());
        std::vector<std::string> messages;
        SetErrorSink([&](std::string_view m) { messages.emplace_back(m); });
        EXPECT_FALSE(ConnectCSP());
        // The sink is cleared before the local vector goes out of scope.
        SetErrorSink({});
        EXPECT_FALSE(IsConnected());
        ASSERT_EQ(messages.size(), 1u);
        // Every case gives the same two-line legacy message, whatever went wrong.
        EXPECT_EQ(messages[0],
                  "Error during CryptAcquireContext for a new key container.\r\n"
                  "A container with this name probably already exists.");
    }
}

// Anything but a regular file at the container's path fails at once (a named
// pipe would block an open for ever), with the reason for the message.
TEST(KeyStore, ContainerThatIsNoRegularFileFailsAtOnce) {
    TempKeyStore store;
    std::filesystem::create_directories(store.container().parent_path());
    // This places a named pipe at the container's path.
    ASSERT_EQ(::mkfifo(store.container().c_str(), 0600), 0);
    // Connecting runs on another thread so that a hanging open shows up as a failed wait.
    auto connecting = std::async(std::launch::async, [] {
        const bool connected = ConnectCSP();
        // The reason is read in the same task, right after the failed connect.
        return std::make_pair(connected, KeyStoreFailureReason());
    });
    ASSERT_EQ(connecting.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the open hangs";
    const auto [connected, reason] = connecting.get();
    EXPECT_FALSE(connected);
    EXPECT_EQ(reason, "the container's path holds something other than a regular file");
    EXPECT_FALSE(IsConnected());
}

// A link planted in the store's path is refused, never followed: the
// container is not made where the link points.
TEST(KeyStore, LinksInTheStoresPathAreNotFollowed) {
    // A link is planted once at the keys folder and once at the container file, each pointing into
    // another temporary folder.
    for (const char* planted : {"quendavir/keys", "quendavir/keys/Quendavir"}) {
        SCOPED_TRACE(planted);
        TempKeyStore store;
        testing::TempDir elsewhere;
        const std::filesystem::path link = store.dataHome() / planted;
        std::filesystem::create_directories(link.parent_path());
        std::filesystem::create_symlink(elsewhere.path() / "target", link);
        // For the keys folder, the target is made a real folder, so following the link would lead
        // somewhere usable. For the container file, the target is left absent.
        if (link.filename() == "keys") std::filesystem::create_directory(elsewhere.path() / "target");
        EXPECT_FALSE(ConnectCSP());
        // The reason given is the standard text for ELOOP.
        EXPECT_EQ(KeyStoreFailureReason(), "Too many levels of symbolic links");
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        const bool linkedFolder = link.filename() == "keys";
        // For the folder link, no container may appear inside the target. For the container link,
        // the target path itself must not exist.
        EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "target" / (linkedFolder ? "Quendavir" : "")));
    }
}

// Each ProviderContext is its conversion's alone: neither the legacy session
// nor another context, made or released in any order, takes it away.
TEST(KeyStore, AContextOutlivesEveryOtherContextAndTheLegacySession) {
    TempKeyStore store;
    const std::u16string encoded = [] {
        // This context is made and released before the others exist, and its encoding is compared
        // with one made later.
        const ProviderContext own;
        return EncryptPieces(own, u"a letter", u"pw").front();
    }();
    auto first = std::make_unique<ProviderContext>();
    ProviderContext second;
    ASSERT_TRUE(ConnectCSP());
    // Connecting twice, destroying first and disconnecting twice must leave second usable.
    ASSERT_TRUE(ConnectCSP());  // the legacy session releases only its own earlier context
    first.reset();
    DisconnectCSP();
    DisconnectCSP();
    EXPECT_FALSE(IsConnected());
    EXPECT_EQ(DecryptPieces(second, encoded, u"pw"), u"a letter");
    // Encoding does not depend on the context, so second gives the same piece the released context
    // gave.
    EXPECT_EQ(EncryptPieces(second, u"a letter", u"pw").front(), encoded);
}

// The one call the programs open their context with says where and why it failed.
TEST(KeyStore, AContextThatCannotBeHadThrowsWithFolderAndReason) {
    testing::TempDir temp;
    std::filesystem::create_directories(temp.path() / "quendavir");
    // A file where the keys folder goes makes the constructor fail.
    std::ofstream(temp.path() / "quendavir" / "keys") << "x";
    testing::ScopedEnv xdg("XDG_DATA_HOME", temp.path().string());
    const std::size_t before = LiveObjectCount();
    try {
        const ProviderContext context;
        ADD_FAILURE() << "no error";
    } catch (const KeyStoreError& e) {
        // The folder named is the keys folder itself, and the reason is the ENOTDIR text.
        EXPECT_EQ(e.folder(), (temp.path() / "quendavir" / "keys").string());
        EXPECT_EQ(e.reason(), "Not a directory");
        EXPECT_NE(std::string(e.what()).find(e.folder() + ": Not a directory"), std::string::npos) << e.what();
    }
    // A failed construction leaves no more live objects than before.
    EXPECT_EQ(LiveObjectCount(), before);
}

TEST(KeyStore, MissingHomeIsCreatedPrivate) {
    testing::TempDir temp;
    // Two levels below the temporary folder are missing, and connecting makes them and gives the
    // home mode 0700.
    const auto home = temp.path() / "not" / "there";
    testing::ScopedEnv xdg("XDG_DATA_HOME", home.string());
    EXPECT_TRUE(ConnectCSP());
    DisconnectCSP();
    struct stat info {};
    ASSERT_EQ(::stat(home.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Folders the store makes are 0700 whatever the umask: under umask 277 a
// base made 0500 kept every later run from making the container.
TEST(KeyStore, FoldersAreMadePrivateAndUsableWhateverTheUmask) {
    testing::TempDir temp;
    const auto home = temp.path() / "base";
    testing::ScopedEnv xdg("XDG_DATA_HOME", home.string());
    // Under umask 0277 a folder asked for as 0700 would get 0500, without write permission. The
    // umask is restored right after the connect, so the rest of the test runs under the previous
    // one.
    const mode_t previous = ::umask(0277);
    EXPECT_TRUE(ConnectCSP());
    ::umask(previous);
    DisconnectCSP();
    for (const auto& folder : {home, home / "quendavir", home / "quendavir" / "keys"}) {
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    // A context can still be opened in the folders made under that umask.
    EXPECT_NO_THROW(ProviderContext());

    // A base that cannot be made is named, not the store's folder below it.
    testing::TempDir other;
    std::ofstream(other.path() / "file") << "x";
    // The base lies under a regular file, so making it fails at the file, and that file's path is
    // the folder reported.
    testing::ScopedEnv fileHome("XDG_DATA_HOME", (other.path() / "file" / "base").string());
    try {
        const ProviderContext context;
        ADD_FAILURE() << "no error";
    } catch (const KeyStoreError& e) {
        EXPECT_EQ(e.folder(), (other.path() / "file").string()) << e.what();
        EXPECT_EQ(e.reason(), "Not a directory");
    }
}

TEST(KeyStore, FollowsXdgDataHomeAndFallsBackToHome) {
    {
        testing::ScopedEnv xdg("XDG_DATA_HOME", "/data/home");
        // An absolute XDG_DATA_HOME is used as the data home, with quendavir/keys below it.
        EXPECT_EQ(KeyStoreDirectory(), std::filesystem::path("/data/home/quendavir/keys"));
    }
    // A relative XDG_DATA_HOME is ignored, and the store falls back to .local/share under HOME.
    testing::ScopedEnv xdg("XDG_DATA_HOME", "relative/is/ignored");
    testing::ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(KeyStoreDirectory(), std::filesystem::path("/home/someone/.local/share/quendavir/keys"));
}

}  // namespace
}  // namespace quendavir
