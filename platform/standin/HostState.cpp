/*
 * Reads the JSON state file named by the environment variable into a HostState, checking each
 * known key and failing with a HostStateError that names the file and the reason. Saving writes
 * only contents and undoSteps into the parsed document kept from loading, so any other key
 * survives unchanged. LoadHostState has to come first, since the state it returns carries both the
 * file path and that document. The two small helpers work on plain strings and touch no file.
 */
#include "platform/standin/HostState.h"

#include <array>
#include <cmath>
#include <cstdlib>

#include "platform/Files.h"

namespace platform::standin {
namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& reason) {
    throw HostStateError("host state " + file.string() + ": " + reason);
}

// A missing key and a null both read as 0. A fraction such as 2.5 or a negative such as -1 fails.
int64_t ReadCount(const Json& document, const char* key, const std::filesystem::path& file) {
    if (!document.contains(key) || document[key].is_null()) return 0;
    const Json& value = document[key];
    if (!value.is_number_integer() || value.get<int64_t>() < 0)
        Fail(file, std::string("\"") + key + "\" must be a whole number of 0 or more");
    return value.get<int64_t>();
}

}  // namespace

std::optional<HostState> LoadHostState() {
    const char* variable = std::getenv(kStateVariable);
    // An empty variable counts the same as an unset one: no host.
    if (!variable || !*variable) return std::nullopt;
    HostState state;
    state.file = variable;
    std::optional<std::string> bytes;
    try {
        bytes = ReadFile(state.file);
    } catch (const IOException& error) {
        // A file that exists but cannot be read is a broken state. A nullopt from ReadFile is
        // taken as no host running.
        Fail(state.file, error.what());
    }
    if (!bytes) return std::nullopt;

    try {
        // The whole parsed document is kept so that SaveHostState can write back keys this loader
        // does not know.
        state.document = Json::parse(*bytes);
    } catch (const Json::parse_error& error) {
        Fail(state.file, std::string("not valid JSON: ") + error.what());
    }
    const Json& doc = state.document;
    if (!doc.is_object()) Fail(state.file, "not a JSON object");

    if (doc.contains("processes")) {
        if (!doc["processes"].is_array()) Fail(state.file, "\"processes\" must be an array");
        for (const Json& entry : doc["processes"]) {
            if (!entry.is_object() || !entry.contains("bundleID") || !entry.contains("path") ||
                !entry["bundleID"].is_string() || !entry["path"].is_string())
                Fail(state.file, "each process needs the texts \"bundleID\" and \"path\"");
            state.processes.push_back(
                {entry["bundleID"].get<std::string>(), entry["path"].get<std::string>()});
        }
    }
    if (doc.contains("frontmost") && !doc["frontmost"].is_null()) {
        const Json& front = doc["frontmost"];
        // The signed check runs before the unsigned read, so a negative index fails cleanly. With
        // three processes, 2 passes and 3 fails.
        if (!front.is_number_integer() || front.get<int64_t>() < 0 ||
            front.get<uint64_t>() >= state.processes.size())
            Fail(state.file, "\"frontmost\" must be null or the index of a process");
        state.frontmost = front.get<size_t>();
    }
    state.documents = ReadCount(doc, "documents", state.file);
    if (doc.contains("selection") && !doc["selection"].is_null()) {
        if (!doc["selection"].is_string()) Fail(state.file, "\"selection\" must be a text or null");
        state.selection = doc["selection"].get<std::string>();
    }
    // Unlike the other keys, a null contents is rejected. A missing one leaves the text empty.
    if (doc.contains("contents")) {
        if (!doc["contents"].is_string()) Fail(state.file, "\"contents\" must be a text");
        state.contents = doc["contents"].get<std::string>();
    }
    state.undoSteps = ReadCount(doc, "undoSteps", state.file);
    if (doc.contains("answerDelay") && !doc["answerDelay"].is_null()) {
        const Json& delay = doc["answerDelay"];
        // A day at most: longer means "never" for any test, and stays within the clock.
        if (!delay.is_number() || !(delay.get<double>() >= 0 && delay.get<double>() <= 86400))
            Fail(state.file, "\"answerDelay\" must be a number of seconds from 0 to 86400");
        // Seconds become rounded milliseconds; 1.2345 gives 1234.5, which rounds away from zero to
        // 1235 ms.
        state.answerDelay = std::chrono::milliseconds(std::llround(delay.get<double>() * 1000));
    }
    if (doc.contains("failInsertion") && !doc["failInsertion"].is_null()) {
        if (!doc["failInsertion"].is_boolean())
            Fail(state.file, "\"failInsertion\" must be true or false");
        state.failInsertion = doc["failInsertion"].get<bool>();
    }
    return state;
}

void SaveHostState(const HostState& state) {
    Json document = state.document;
    // Only these two fields are overwritten; ordered_json keeps the rest in the order it was read.
    document["contents"] = state.contents;
    document["undoSteps"] = state.undoSteps;
    WriteFileAtomically(state.file, document.dump(2) + "\n");
}

std::string BundlePathOf(const std::string& executablePath) {
    // The first occurrence wins, so "/A/X.app/Contents/MacOS/X" gives "/A/X.app".
    const size_t at = executablePath.find("/Contents/MacOS/");
    return at == std::string::npos ? executablePath : executablePath.substr(0, at);
}

bool IsTextClass(const std::string& selectionClass) {
    static const std::array<const char*, 8> kTextClasses = {
        "text", "insertion point", "character",        "word",
        "line", "paragraph",       "text style range", "text column"};
    for (const char* name : kTextClasses)
        if (selectionClass == name) return true;
    return false;
}

}  // namespace platform::standin
