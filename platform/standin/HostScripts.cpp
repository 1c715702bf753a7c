#include "platform/standin/HostScripts.h"

#include <string_view>
#include <thread>
#include <vector>

#include "platform/Files.h"
#include "platform/standin/HostState.h"

namespace platform::standin {
namespace {

// A script is a run of fixed pieces with a string literal between each two: every
// piece but the last ends with the literal's opening quote, and the literal's
// closing quote is read with its body.
using Pieces = std::vector<std::string_view>;

const Pieces kDocumentCheck = {
    "tell application \"",
    " to return (exists document 1)",
};

const Pieces kSelectionCheck = {
    "tell application \"",
    "\n\ttry\n"
    "\t\tif (not (exists document 1)) then return false\n"
    "\t\tif (exists selection) and class of selection is in {text, insertion point, character, "
    "word, line, paragraph, text style range, text column} then return true\n"
    "\t\treturn false\n"
    "\tend try\n"
    "end tell",
};

const Pieces kInsertOld = {
    "property myText : \"ZZZ\"\n"
    "tell application \"",
    "\n\ttry\n"
    "\t\tset contents of selection to \"\"\n"
    "\t\tset contents of selection to myText\n"
    "\tend try\n"
    "end tell",
};

// The outer script: its first literal is the inner script, its second the host path.
const Pieces kInsert = {
    "property myText : \"ZZZ\"\n"
    "\n"
    "set SetText to \"",
    "\n"
    "\n"
    "tell application \"",
    "\n"
    "\tset myParameters to {myText}\n"
    "\tdo script SetText language applescript language with arguments myParameters undo mode "
    "fast entire script\n"
    "end tell\n",
};

// The inner script as the host receives it, once the outer literal is read.
const Pieces kInsertInner = {
    "\n"
    "\t\n"
    "\tset myText to item 1 of arguments\n"
    "\t\n"
    "\ttell application \"",
    "\n"
    "\t\ttry\n"
    "\t\t\tset contents of selection to \"\"\n"
    "\t\t\tset contents of selection to myText\n"
    "\t\tend try\n"
    "\tend tell",
};

// Reads a string literal's body from pos (just past its opening quote) through its
// closing quote. nullopt for a literal that never closes or holds an escape other
// than \\ and \".
std::optional<std::string> ReadLiteral(std::string_view source, size_t& pos) {
    std::string value;
    while (pos < source.size()) {
        const char c = source[pos];
        if (c == '"') {
            ++pos;
            return value;
        }
        if (c == '\\') {
            if (pos + 1 >= source.size()) return std::nullopt;
            const char escaped = source[pos + 1];
            if (escaped != '\\' && escaped != '"') return std::nullopt;
            value += escaped;
            pos += 2;
            continue;
        }
        value += c;
        ++pos;
    }
    return std::nullopt;
}

// The literals' values when source is exactly pieces with literals between them.
std::optional<std::vector<std::string>> Match(std::string_view source, const Pieces& pieces) {
    std::vector<std::string> literals;
    size_t pos = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (source.substr(pos, pieces[i].size()) != pieces[i]) return std::nullopt;
        pos += pieces[i].size();
        if (i + 1 < pieces.size()) {
            std::optional<std::string> literal = ReadLiteral(source, pos);
            if (!literal) return std::nullopt;
            literals.push_back(std::move(*literal));
        }
    }
    if (pos != source.size()) return std::nullopt;
    return literals;
}

std::optional<CompiledScript> Recognise(const std::string& source) {
    if (auto l = Match(source, kDocumentCheck))
        return CompiledScript{ScriptKind::DocumentCheck, (*l)[0]};
    if (auto l = Match(source, kSelectionCheck))
        return CompiledScript{ScriptKind::SelectionCheck, (*l)[0]};
    if (auto l = Match(source, kInsertOld)) return CompiledScript{ScriptKind::InsertOld, (*l)[0]};
    if (auto l = Match(source, kInsert)) {
        auto inner = Match((*l)[0], kInsertInner);
        // The inner script must talk to the same host that runs it.
        if (!inner || (*inner)[0] != (*l)[1]) return std::nullopt;
        return CompiledScript{ScriptKind::Insert, (*l)[1]};
    }
    return std::nullopt;
}

// The running host processes whose bundle is hostPath.
std::vector<size_t> HostsAt(const HostState& state, const std::string& hostPath) {
    std::vector<size_t> found;
    for (size_t i = 0; i < state.processes.size(); ++i) {
        const ProcessInfo& p = state.processes[i];
        if (p.bundleID == kHostBundleID && BundlePathOf(p.executablePath) == hostPath)
            found.push_back(i);
    }
    return found;
}

ScriptError NotRunning(const std::string& hostPath) {
    return {kApplicationNotRunning, "Application isn't running: \"" + hostPath + "\""};
}

}  // namespace

std::variant<CompiledScript, ScriptError> CompileHostScript(const std::string& source) {
    std::optional<CompiledScript> script = Recognise(source);
    if (!script) return ScriptError{kSyntaxError, "not a script this host understands"};
    std::optional<HostState> state;
    try {
        state = LoadHostState();
    } catch (const HostStateError& error) {
        return ScriptError{kApplicationNotFound, error.what()};
    }
    if (!state || HostsAt(*state, script->hostPath).empty())
        return ScriptError{kApplicationNotFound,
                           "no running host application at \"" + script->hostPath + "\""};
    return *script;
}

bool DeclaresMyText(ScriptKind kind) {
    return kind == ScriptKind::Insert || kind == ScriptKind::InsertOld;
}

ScriptResult RunHostScript(const CompiledScript& script, const std::string& myText,
                           std::chrono::milliseconds timeLimit) {
    std::optional<HostState> state;
    try {
        state = LoadHostState();
    } catch (const HostStateError& error) {
        return {ScriptError{kApplicationNotRunning, error.what()}, std::nullopt};
    }
    if (!state) return {NotRunning(script.hostPath), std::nullopt};
    const std::vector<size_t> hosts = HostsAt(*state, script.hostPath);
    if (hosts.empty()) return {NotRunning(script.hostPath), std::nullopt};
    if (state->answerDelay > timeLimit) {
        std::this_thread::sleep_for(timeLimit);
        return {ScriptError{kScriptTimedOut, "AppleEvent timed out."}, std::nullopt};
    }
    std::this_thread::sleep_for(state->answerDelay);

    // The documents and the selection in the state belong to the frontmost host; a
    // host behind it has none open.
    bool front = false;
    for (size_t i : hosts) front = front || state->frontmost == i;
    const int64_t documents = front ? state->documents : 0;
    const bool holdsText = documents >= 1 && state->selection && IsTextClass(*state->selection);

    switch (script.kind) {
        case ScriptKind::DocumentCheck:
            return {std::nullopt, documents >= 1};
        case ScriptKind::SelectionCheck:
            return {std::nullopt, holdsText};
        case ScriptKind::Insert:
        case ScriptKind::InsertOld:
            break;
    }
    if (state->failInsertion)
        return {ScriptError{kConnectionInvalid, "Connection is invalid."}, {}};
    // Both assignments sit in a try block: when the selection cannot hold text the
    // first one fails, the block ends and nothing changes.
    if (!holdsText) return {};
    state->contents = myText;
    state->undoSteps += script.kind == ScriptKind::Insert ? 1 : 2;
    try {
        SaveHostState(*state);
    } catch (const IOException& error) {
        return {ScriptError{kApplicationNotRunning, error.what()}, std::nullopt};
    }
    return {};
}

}  // namespace platform::standin
