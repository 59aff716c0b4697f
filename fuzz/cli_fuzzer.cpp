// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line tool's argument and input handling, in-process. Arguments
// come from the fuzzer but never name a path outside the fuzzer's temporary
// folder or a real file descriptor; there is no terminal. Every run ends with
// a documented exit status and a message for each failure; a text that the
// tool encodes with --exact decodes back with --exact to exactly that text,
// and by default to that text as a text file holds it (see textFileOf).
#include <quendavir/crypt.h>
#include <quendavir/legacy.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "command/run.h"
#include "command/run_io.h"
#include "fuzz_support.h"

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

// What a text gives back through the default encoding and decoding: one
// final line break (LF or CR LF) dropped and the others made CR LF, as the
// window types them; then each CR LF, and each CR left alone, written as LF,
// and one LF added to a text that is not empty and does not end with one.
std::string textFileOf(std::string_view text) {
    if (text.ends_with("\r\n"))
        text.remove_suffix(2);
    else if (text.ends_with('\n'))
        text.remove_suffix(1);
    std::string back;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r')
            back += text[i];
        else if (i + 1 == text.size() || text[i + 1] != '\n')
            back += '\n';
    }
    if (!back.empty() && !back.ends_with('\n')) back += '\n';
    return back;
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
    // A byte order mark at the start is dropped before encoding.
    const std::string_view bom = "\xEF\xBB\xBF";
    const std::string_view text =
        std::string_view(stdinText).starts_with(bom) ? std::string_view(stdinText).substr(bom.size()) : stdinText;
    for (const bool exact : {true, false}) {
        std::vector<std::string> options{"--password-env", "PW", "--codepage", "1252"};
        if (exact) options.push_back("--exact");
        options.insert(options.begin(), "encode");
        const Result encoded = runTool(options, stdinText, password);
        if (encoded.status != 0) {
            fuzz::Check(encoded.status == 1, "encoding failed for a reason other than the text or password");
            continue;
        }
        options.front() = "decode";
        const Result decoded = runTool(options, encoded.out, password);
        fuzz::Check(decoded.status == 0, "an encoded text does not decode");
        fuzz::Check(decoded.out == (exact ? std::string(text) : textFileOf(text)),
                    exact ? "an encoded text decodes to another text with --exact"
                          : "an encoded text decodes to another text than its text file");
    }
    return 0;
}
