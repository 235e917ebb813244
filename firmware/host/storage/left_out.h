// What a lent folder's volume does not show, said at the machine's start, so that a user who misses a file knows why.
#pragma once

#include <string>
#include <vector>

// A line for each name, with its path inside the folder and the reason; for a reason with very many, the first few and
// a count of the rest. The folder is named as the user gave it.
std::vector<std::string> DescribeLeftOut(const std::string& Folder);
