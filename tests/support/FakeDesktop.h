#pragma once

#include <QUrl>

#include <deque>
#include <vector>

#include "platform/gui/Desktop.h"

namespace testsupport {

// Stands in for the desktop's default handler, so that no test starts a browser: records every
// address it is asked to open and answers from a queue, or with defaultAnswer once the queue is
// empty. Install it with platform::ScopedDesktopSeam.
class FakeDesktop : public platform::DesktopSeam {
  public:
    bool Open(const QUrl& address) override {
        opened.push_back(address);
        if (answers.empty()) {
            return defaultAnswer;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::vector<QUrl> opened;
    std::deque<bool> answers;
    bool defaultAnswer = true;
};

}  // namespace testsupport
