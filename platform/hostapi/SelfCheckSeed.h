// The environment variable through which the host's self-check run hands the module the
// seed of its randomised checks (decimal), so that a failed run can be repeated exactly.
#pragma once

inline constexpr const wchar_t* kSelfCheckSeedVariable = L"NORVEX_SELFCHECK_SEED";
