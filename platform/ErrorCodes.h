#pragma once

// Causes of our own, beside errno values, for what a file met.
constexpr int kErrorNotRegularFile = -1;
constexpr int kErrorFileInUse = -2;
