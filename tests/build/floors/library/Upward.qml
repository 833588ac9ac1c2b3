import QtQuick
import Telvora.Shell
import Telvora.Root
import "../../shell/ui"

Item {}
