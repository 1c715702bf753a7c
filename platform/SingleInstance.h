#pragma once
// One running program per user. The first start claims a folder (the one that holds the
// files the program writes at closing) and answers every later start, which asks it to
// come to the front and then ends, so that two programs never overwrite each other's
// files.
//
// One abstract interface with one implementation chosen by the build (platform/qt/).
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class SingleInstance {
  public:
    enum class Start {
        // This process holds the claim and answers later starts while the object lives.
        First,
        // Another instance runs and has come to the front: this process should end.
        HandedOver,
        // Another instance holds the claim but did not answer within the time limit
        // (hung or stopped): this process must not open its own window over it.
        NoAnswer,
        // The claim could not be made at all: neither the folder nor the user's
        // runtime folder can hold it. Problem() says why. Nothing guards this process.
        Unguarded,
    };

    // Run on the user-interface thread when a later start asks. Returns false when this
    // process has no window to show any more (it is closing): the later start then
    // waits for it to end and starts on its own.
    using BringToFront = std::function<bool()>;

    virtual ~SingleInstance() = default;

    // Claims folder for this process, or hands over to the instance that holds it. The
    // claim is made on the folder itself, in it and in the user's runtime folder, so
    // that it holds when some of them cannot take it (the folder need not even exist),
    // and every start for the same folder meets the same claim, whatever runtime folder
    // it has. The holder answers at every place a later start asks, and makes the
    // folder again with its claim in it when it is removed, so that a later start
    // reaches it however the folder went. Waits at most limit in all, and only when
    // another instance holds the claim; a first start never waits. Call once.
    virtual Start Claim(const std::filesystem::path& folder, BringToFront bringToFront,
                        std::chrono::milliseconds limit) = 0;

    // Why the last Claim gave Unguarded or NoAnswer, or why a First cannot answer later
    // starts; "" when nothing went wrong.
    virtual std::string Problem() const = 0;
};

// The build's implementation. Its claim ends when the object is destroyed or the
// process ends in any way (a crash leaves nothing that blocks the next start).
std::unique_ptr<SingleInstance> NewSingleInstance();

}  // namespace platform
