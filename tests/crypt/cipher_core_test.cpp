// SPDX-License-Identifier: GPL-3.0-or-later
// EncryptDecrypt: lengths, NULs, its results without a context, and failing cipher steps.
#include <gtest/gtest.h>
#include <quendavir/legacy.h>

#include "provider/provider.h"
#include "test_support.h"

namespace quendavir {
namespace {

using testing::Connected;

TEST(CipherCore, LengthIsTheCharacterCountAndNulIsJustACharacter) {
    Connected connected;
    EXPECT_EQ(EncryptDecrypt(u"", u"key", true), u"");
    // Passing the length 6 keeps the NULs at positions 1, 3 and 4; built from the literal alone,
    // the string would end after "a".
    const std::u16string data(u"a\0b\0\0c", 6);
    const std::u16string cipher = EncryptDecrypt(data, u"key", true);
    // The cipher text has one character per input character, so the NULs count towards its length.
    EXPECT_EQ(cipher.size(), 6u);
    EXPECT_EQ(EncryptDecrypt(cipher, u"key", false), data);
    // Only the last key character differs, yet the result is still six characters long and no
    // longer equal to the first.
    const std::u16string other = EncryptDecrypt(data, u"kez", true);
    EXPECT_EQ(other.size(), 6u);
    EXPECT_NE(other, cipher);
}

TEST(CipherCore, EveryByteValueComesBack) {
    Connected connected;
    std::u16string all;
    // Each byte 0 to 255 becomes its character in the system code page, so the round trip covers
    // every byte value that code page can produce.
    for (int b = 0; b < 256; ++b) all += SystemCodePage().toChar(static_cast<std::uint8_t>(b));
    EXPECT_EQ(EncryptDecrypt(EncryptDecrypt(all, u"k", true), u"k", false), all);
}

TEST(CipherCore, WithoutContextReportsAndGivesEmptyText) {
    testing::TempKeyStore store;
    // Connecting and then disconnecting leaves no context, which is the state EncryptDecrypt must
    // report on.
    ASSERT_TRUE(ConnectCSP());
    DisconnectCSP();
    std::vector<std::string> messages;
    SetErrorSink([&](std::string_view m) { messages.emplace_back(m); });
    EXPECT_EQ(EncryptDecrypt(u"data", u"key", true), u"");
    SetErrorSink({});
    // This call goes to the default sink, so messages keeps exactly the one report from the call
    // above.
    EXPECT_EQ(EncryptDecrypt(u"data", u"key", true), u"") << "the default sink takes over again";
    EXPECT_EQ(messages, (std::vector<std::string>{"Not connected to CSP"}));
}

// Makes one provider operation fail for the lifetime of the object.
struct FailingOperation {
    explicit FailingOperation(provider::Operation op) { provider::SetFailingOperation(op); }
    ~FailingOperation() { provider::SetFailingOperation(std::nullopt); }
};

TEST(CipherCore, FailingStepEndsWithAnErrorNotThePlainText) {
    using provider::Operation;
    // Each step's message, and the later steps' messages that its failure brings.
    const std::pair<Operation, std::vector<std::string>> cases[] = {
        {Operation::CreateHash,
         {"Error during CryptCreateHash!", "Error during CryptHashData.", "Error during CryptDeriveKey!",
          "Error during CryptEncrypt."}},
        {Operation::HashData, {"Error during CryptHashData."}},
        {Operation::DeriveKey, {"Error during CryptDeriveKey!", "Error during CryptEncrypt."}},
        {Operation::Encrypt, {"Error during CryptEncrypt."}},
    };
    Connected connected;
    // Taken before any case, this count lets each case check that a failing step still frees the
    // objects it created.
    const std::size_t contexts = provider::LiveObjectCount();
    for (const auto& [operation, expected] : cases) {
        SCOPED_TRACE(expected.front());
        std::vector<std::string> messages;
        SetErrorSink([&](std::string_view m) { messages.emplace_back(m); });
        {
            // The inner scope ends the failure before the sink is reset, so the next case starts
            // with every operation working.
            FailingOperation failing(operation);
            EXPECT_THROW(EncryptData(u"plain text", u"pw"), CipherError);
        }
        SetErrorSink({});
        EXPECT_EQ(messages, expected);
        EXPECT_EQ(provider::LiveObjectCount(), contexts) << "only the contexts are left";
    }
    // Decryption has its own failing step.
    FailingOperation failing(Operation::Decrypt);
    EXPECT_THROW(DecryptData(u"ENCRYPT:cipher", u"pw"), CipherError);
}

}  // namespace
}  // namespace quendavir
