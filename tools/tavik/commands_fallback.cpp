// Used only while a job's own source is not in the tree.
#include <cstdio>

#include "commands.h"

#ifndef TAVIK_HAVE_CONFIG_CMD
int RunConfigCommand(int, char**) {
  std::fputs("tavik config: not available in this build\n", stderr);
  return 2;
}
#endif
#ifndef TAVIK_HAVE_USERS_CMD
int RunUsersCommand(int, char**) {
  std::fputs("tavik users: not available in this build\n", stderr);
  return 2;
}
#endif
