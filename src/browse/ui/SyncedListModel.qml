import QtQuick

// A list model that follows a list of maps: when the rows keep their keys in the same order they
// change in place, so their delegates (and the focus inside them) stay; any other change builds
// the list again.
ListModel {
    id: model
    property var rows: []
    // The member that identifies a row.
    property string key: "key"

    function sync() {
        const rows = model.rows || [];
        let same = rows.length === model.count;
        for (let i = 0; same && i < rows.length; ++i)
            same = model.get(i)[model.key] === rows[i][model.key];
        if (!same) {
            model.clear();
            for (let i = 0; i < rows.length; ++i)
                model.append(rows[i]);
            return;
        }
        for (let i = 0; i < rows.length; ++i)
            model.set(i, rows[i]);
    }

    onRowsChanged: sync()
}
