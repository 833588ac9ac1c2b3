import QtQuick
import Telvora.Shell

// The resume question: the accepting action has the focus and closes with true, the other one
// closes with false; Escape or a tap outside closes with no answer.
ConfirmDialog {
    cancelLabel: args.declineLabel || ""
    confirmLabel: args.acceptLabel || ""
    cancelName: "declineButton"
    confirmName: "acceptButton"
    focusConfirm: true
    escapeAnswer: undefined
}
