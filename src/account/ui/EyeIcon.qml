import QtQuick

// A 20-px eye, crossed out while the password is hidden.
Canvas {
    id: icon
    property bool crossed: true
    property color color: "black"
    implicitWidth: 20
    implicitHeight: 20
    onCrossedChanged: requestPaint()
    onColorChanged: requestPaint()
    onPaint: {
        const c = getContext("2d");
        c.reset();
        c.strokeStyle = icon.color;
        c.lineWidth = 1.6;
        c.beginPath();
        c.moveTo(2, 10);
        c.quadraticCurveTo(10, 1, 18, 10);
        c.quadraticCurveTo(10, 19, 2, 10);
        c.stroke();
        c.beginPath();
        c.arc(10, 10, 3, 0, 2 * Math.PI);
        c.stroke();
        if (icon.crossed) {
            c.beginPath();
            c.moveTo(3, 17);
            c.lineTo(17, 3);
            c.stroke();
        }
    }
}
