#pragma once
// Records what the message box would have shown while it lives.
#include <string>
#include <vector>

#include "platform/MessageBox.h"

class MsgBoxRecorder {
  public:
    MsgBoxRecorder() {
        previous_ =
            platform::SetMsgBoxHandler([this](const std::string& text) { shown.push_back(text); });
    }
    ~MsgBoxRecorder() { platform::SetMsgBoxHandler(previous_); }
    MsgBoxRecorder(const MsgBoxRecorder&) = delete;
    MsgBoxRecorder& operator=(const MsgBoxRecorder&) = delete;

    std::vector<std::string> shown;

  private:
    platform::MsgBoxHandler previous_;
};
