#pragma once
// Opening a web link from the running show (the F9 key).
#include <windows.h>

#include <string>

// Opens url with the given show command on behalf of the show.
void openUrlFromShow(const std::string& url, int showCommand);
