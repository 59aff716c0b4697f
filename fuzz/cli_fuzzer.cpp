// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line tool's argument and input handling, in-process. Arguments
// come from the fuzzer but never name a path outside the fuzzer's temporary
// folder or a real file descriptor; there is no terminal. Every run ends with
// a documented exit status and a message for each failure, and a text that
// the tool encodes decodes back to exactly that text.
#include <quendavir/crypt.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "fuzz_support.h"
#include "io.h"
#include "run.h"

using namespace quendavir;

namespace {

std::filesystem::path workFolder;

// Keeps an argument inside the work folder: no slash, no "." or "..", and no
// descriptor the process really has.
std::string confine(std::string arg) {
    for (char& c : arg)
        if (c == '/') c = '_';
    if (arg == "." || arg == "..") return "_";
    if (arg.rfind("--password-fd", 0) == 0) return "--password-env" + arg.substr(13);
    return arg;
}

struct Result {
    int status;
    std::string out, err;
};

Result runTool(const std::vector<std::string>& args, const std::string& input, const std::string& password) {
    std::istringstream in(input);
    std::ostringstream out, err;
    cli::Io io{.in = in, .out = out, .err = err};
    io.environment = [&](const std::string& name) -> std::optional<std::string> {
        if (name == "PW") return password;
        return std::nullopt;
    };
    io.threads = 1;
    const int status = cli::run(args, io);
    return {status, out.str(), err.str()};
}

void clearWorkFolder() {
    for (const auto& entry : std::filesystem::directory_iterator(workFolder)) std::filesystem::remove_all(entry);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ConnectInTemporaryKeyStore();
    DisconnectCSP();  // the tool connects for itself
    workFolder = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "work";
    std::filesystem::create_directories(workFolder);
    std::filesystem::current_path(workFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    clearWorkFolder();
    fuzz::Input input(bytes, size);
    // Layout: argument count, arguments each preceded by its length, the
    // password's length and bytes, then the standard input (at most 48 bytes,
    // so that every text the tool may encode ends its search quickly).
    std::vector<std::string> args;
    const unsigned count = input.byte() % 8;
    for (unsigned i = 0; i < count; ++i) args.push_back(confine(std::string(input.bytes(input.byte() % 32))));
    const std::string password(input.bytes(input.byte() % 40));
    const std::string stdinText(input.bytes(48));
    std::ofstream("f", std::ios::binary) << stdinText;  // a FILE argument "f" finds the same text

    const Result any = runTool(args, stdinText, password);
    static const int documented[] = {0, 1, 2, 3, 130};
    fuzz::Check(std::find(std::begin(documented), std::end(documented), any.status) != std::end(documented),
                "undocumented exit status");
    if (any.status != 0) fuzz::Check(any.err.rfind("quendavir-cli: ", 0) == 0, "failure without a message");

    // The same text and password, encoded and decoded through pipes.
    const Result encoded = runTool({"encode", "--password-env", "PW", "--codepage", "1252"}, stdinText, password);
    if (encoded.status == 0) {
        const Result decoded = runTool({"decode", "--password-env", "PW", "--codepage", "1252"}, encoded.out, password);
        fuzz::Check(decoded.status == 0, "an encoded text does not decode");
        // A byte order mark at the start is dropped before encoding.
        const std::string_view bom = "\xEF\xBB\xBF";
        const std::string_view text =
            std::string_view(stdinText).starts_with(bom) ? std::string_view(stdinText).substr(bom.size()) : stdinText;
        fuzz::Check(decoded.out == text, "an encoded text decodes to another text");
    } else {
        fuzz::Check(encoded.status == 1, "encoding failed for a reason other than the text or password");
    }
    return 0;
}
