import QtQuick
import Telvora.Shell
import Telvora.Root

Item {}
