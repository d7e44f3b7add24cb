#pragma once

#include <string>

// Our own causes, beside errno values, for the French reason table.
constexpr int kErrorNotRegularFile = -1;
constexpr int kErrorFileInUse = -2;

// The French sentence that explains an errno value (or one of the causes above).
std::string FrenchErrorReason(int ErrorCode);

// The reason as it goes into a message: trailing full stops, spaces and control characters removed.
std::string TrimReason(const std::string& Reason);

// The French reason for ErrorCode as it goes into a message.
std::string ReasonInMessage(int ErrorCode);
