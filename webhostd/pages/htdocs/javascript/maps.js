// The black-box page: lists the newest run logs and map snapshots (from cleandata.html), shows a
// log as text and draws a map file (the grid map buffer: header, node table, cells) with the
// legend of its cells.
var BLACKBOX = '/.../usr/data/blackbox/';

function listNames(names) {
    return $.grep(names, function (name) { return $.trim(name) !== ''; });
}

function showLog(name) {
    $.get(BLACKBOX + name, function (text) { $('#logtext').text(text); }, 'text')
        .fail(function () { $('#logtext').text(name + ' could not be read.'); });
}

// The navigation map's cell byte: bit 0 observed, 1 covered by the robot, 2 door sill, 3 to 6
// obstacle marks (distance sensors, ultrasonic, cliff, virtual wall), 7 bump. A cell is drawn as
// the strongest of its marks; 0 (never seen) is not drawn.
var MAP_CELL_KINDS = [
    {name: 'bump', label: 'bump', colour: '#e00000', mask: 0x80},
    {name: 'obstacle', label: 'obstacle', colour: '#303840', mask: 0x78},
    {name: 'covered', label: 'covered', colour: '#4caf50', mask: 0x02},
    {name: 'free', label: 'free', colour: '#bfe0ff', mask: 0x05}
];
// Where the last drawing put the map: canvas pixel = (mm - min) x scale, y up.
var mapView = null;

function cellKind(value) {
    var bits = value & 0xff;
    for (var i = 0; i < MAP_CELL_KINDS.length; ++i) {
        if ((bits & MAP_CELL_KINDS[i].mask) !== 0)
            return MAP_CELL_KINDS[i];
    }
    return null;
}

function showLegend() {
    var legend = $('#maplegend').empty();
    $.each(MAP_CELL_KINDS, function (i, kind) {
        legend.append($('<li>').attr('data-kind', kind.name).append(
            $('<span class="swatch">').css('background-color', kind.colour), $('<span>').text(kind.label)));
    });
}

function drawGridMap(canvas, buffer) {
    var context = canvas.getContext('2d');
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, canvas.width, canvas.height);
    mapView = null;
    if (buffer.byteLength < 44) {
        $('#mapnote').text('This file holds no map.');
        return;
    }
    var view = new DataView(buffer);
    var word = function (i) { return view.getInt32(i * 4, true); };
    var cellBytes = word(0), cellMm = word(5), nodeMm = word(6), maxNodes = word(7);
    var cellsPerSide = word(9), cellsPerNode = word(10);
    var cellsAt = 44 + maxNodes * 16;
    if ([1, 2, 4].indexOf(cellBytes) < 0 || cellMm <= 0 || maxNodes <= 0 ||
        cellsAt + maxNodes * cellsPerNode * cellBytes > buffer.byteLength) {
        $('#mapnote').text('This file is not a map.');
        return;
    }
    var nodes = [];
    var minX = Infinity, minY = Infinity, maxX = -Infinity, maxY = -Infinity;
    for (var n = 0; n < maxNodes; ++n) {
        var at = 44 + n * 16;
        if (view.getInt32(at + 8, true) < 0)
            continue;
        var node = {y: view.getInt32(at, true), x: view.getInt32(at + 4, true), cell: view.getInt32(at + 12, true)};
        nodes.push(node);
        minX = Math.min(minX, node.x); minY = Math.min(minY, node.y);
        maxX = Math.max(maxX, node.x + nodeMm); maxY = Math.max(maxY, node.y + nodeMm);
    }
    if (nodes.length === 0) {
        $('#mapnote').text('The map is empty.');
        return;
    }
    var scale = Math.min(canvas.width / (maxX - minX), canvas.height / (maxY - minY));
    var size = Math.max(1, cellMm * scale);
    $.each(nodes, function (i, node) {
        for (var c = 0; c < cellsPerNode; ++c) {
            var at = cellsAt + (node.cell + c) * cellBytes;
            var kind = cellKind(view.getUint8(at));
            if (kind === null)
                continue;
            context.fillStyle = kind.colour;
            var x = node.x + (c % cellsPerSide) * cellMm, y = node.y + Math.floor(c / cellsPerSide) * cellMm;
            context.fillRect((x - minX) * scale, canvas.height - (y - minY) * scale - size, size, size);
        }
    });
    mapView = {minX: minX, minY: minY, maxX: maxX, maxY: maxY, scale: scale, cellMm: cellMm};
    $('#mapnote').text(nodes.length + ' map nodes');
}

function showMap(path) {
    var request = new XMLHttpRequest();
    request.open('GET', path);
    request.responseType = 'arraybuffer';
    request.onload = function () {
        // Every answer is "200 OK": a missing file comes as the server's HTML page.
        if ((request.getResponseHeader('Content-Type') || '').indexOf('text/html') === 0)
            $('#mapnote').text('There is no such map on the robot.');
        else if (request.status === 200)
            drawGridMap(document.getElementById('mapview'), request.response);
    };
    request.send();
}

function fillList(list, names, open) {
    list.empty();
    if (names.length === 0)
        list.append($('<li>').text('none'));
    $.each(names, function (i, name) {
        list.append($('<li>').text(name).click(function () {
            list.find('li').removeClass('open');
            $(this).addClass('open');
            open(name);
        }));
    });
}

$(function () {
    showLegend();
    $.get('../cleandata.html', function (text) {
        var data = JSON.parse(text);
        BLACKBOX = '/...' + data.blackbox;
        fillList($('#maplist'), listNames(data.maps), function (name) { showMap(BLACKBOX + name); });
        fillList($('#loglist'), listNames(data.logs), showLog);
        $('#globalmap').click(function () { showMap('/...' + data.globalmap); });
    }, 'text');
});
