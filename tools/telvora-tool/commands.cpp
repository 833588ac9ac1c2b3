#include "telvora-tool/commands.h"

const std::vector<ToolCommand> &telvoraToolCommands()
{
    static const std::vector<ToolCommand> commands = {};
    return commands;
}
