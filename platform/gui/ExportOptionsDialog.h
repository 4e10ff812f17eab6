#pragma once

#include <optional>

#include "platform/gui/DialogSeam.h"

class QWidget;

namespace platform {

// The real export options dialog, modal over owner (see DialogSeam::AskExportOptions): the
// format, with FLAC's level, and what becomes of a stream with loop points, with the number of
// loops and the fade's seconds where the choice takes them. The problem with the choices is
// shown as they change, and OK is offered only without one. Its controls carry object names
// ("flac", "flacLevel", "loopsThenFade", "loops", "fade", "fadeDelay", "problem", ...).
std::optional<ExportChoices> RunExportOptionsDialog(QWidget* owner,
                                                    const ExportOptionsRequest& request);

}  // namespace platform
