/*
 * Writes the elevation outcome to the UI log and changes nothing else: one line when elevated,
 * otherwise a request line and its skipped relaunch.
 */
#include "app/program/elevation_report.h"

#include "app/ui_log/ui_log.h"

namespace brovanthe {

void report_elevation(bool elevated, const std::filesystem::path& ui_log) {
  if (elevated) {
    append_ui_log(ui_log, "desktop elevation already active");
    return;
  }
  append_ui_log(ui_log, "desktop elevation requested");
  append_ui_log(ui_log,
                "desktop elevation relaunch skipped: elevation relaunch is not supported on this platform");
}

}  // namespace brovanthe
