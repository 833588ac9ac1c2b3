// The Linux program: the host around the application library's entry.

#include "host/host_app.h"
#include "root/app_entry.h"

int main(int argc, char *argv[])
{
    return telvora::host::runHost(argc, argv, telvora::appMain);
}
