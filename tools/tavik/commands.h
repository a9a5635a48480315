// The jobs of the tavik program beside the shell. Each takes its arguments
// with argv[0] the job's name and returns the process exit code.
#pragma once

int RunConfigCommand(int argc, char** argv);
int RunUsersCommand(int argc, char** argv);
int RunProbeCommand(int argc, char** argv);
int RunSearchCommand(int argc, char** argv);
int RunSetAddressCommand(int argc, char** argv);
int RunIoCommand(int argc, char** argv);
int RunTimeCommand(int argc, char** argv);
int RunSnapshotCommand(int argc, char** argv);
int RunRecordCommand(int argc, char** argv);
int RunMailCommand(int argc, char** argv);
int RunViewCommand(int argc, char** argv);
int RunRegisterCommand(int argc, char** argv);
