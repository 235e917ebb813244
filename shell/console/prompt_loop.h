// The Shell's prompt, and the loop that runs what is typed there.
#pragma once

// With the current directory, if there is one.
void PrintPrompt();

// Until an exit is requested, or a standard input that is not the console has ended.
void RunPromptLoop();
