import QtQuick
import Telvora.Shell
import Telvora.Root
import "qrc:/telvora/shell/ui"

Item {}
