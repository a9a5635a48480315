// The jobs of the tavik program beside the shell. Each takes its arguments
// with argv[0] the job's name and returns the process exit code.
#pragma once

int RunConfigCommand(int argc, char** argv);
int RunUsersCommand(int argc, char** argv);
