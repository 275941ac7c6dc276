#pragma once

namespace brovanthe {

// How far remote control is exposed; only `disabled` changes behaviour.
enum class RemoteExposure { disabled, lan_only, public_gateway };

}  // namespace brovanthe
