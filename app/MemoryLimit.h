#pragma once
// How much memory a run may take: the user's --max-memory, else what the machine has free.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace landweave {

//! The byte count that `text` spells: a positive number with an optional unit K, M, G or T
//! (powers of 1024; "KiB", "KB" and lower case mean the same), "B" or nothing for bytes.
//! Nothing when the text is no such size or does not fit in 64 bits.
std::optional<std::uint64_t> parseByteSize(std::string_view text);

//! The memory this process can still take: the kernel's "MemAvailable", lowered to what is
//! left under the address-space and data limits of the process and in its cgroup when these
//! are set. Nothing when none of them can be read.
std::optional<std::uint64_t> availableMemory();

//! The memory a run may take: `option`, a --max-memory value, when it is not empty, else
//! availableMemory(), else no limit (the largest value).
std::uint64_t runMemoryLimit(const std::string& option);

//! "1.5 GiB", "300 MiB", "12 KiB", "800 B": `bytes` with one decimal in the largest unit that
//! keeps the number at least 1.
std::string byteSizeText(std::uint64_t bytes);

}  // namespace landweave
