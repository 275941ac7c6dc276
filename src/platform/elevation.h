#pragma once

namespace brovanthe::platform {

// Whether the process runs with administrator rights (as root).
bool running_elevated();

}  // namespace brovanthe::platform
