// The parameter editor: reads one of the parameter files the running robot reads (the folder
// comes from cleandata.html), shows each parameter with its description, and uploads and
// installs the edited file.
var editedDocument = null;
var editedName = '';
var parameterFolder = '/usr/rcfg/';

// Descriptions: "NAME|text" lines; a NAME ending in "*" describes every name that begins so.
function parseInfo(text) {
    var exact = {}, prefixes = [];
    $.each(text.split('\n'), function (i, line) {
        line = $.trim(line);
        var bar = line.indexOf('|');
        if (line === '' || line.charAt(0) === '#' || bar < 0)
            return;
        var name = line.substring(0, bar), description = line.substring(bar + 1);
        if (name.charAt(name.length - 1) === '*')
            prefixes.push([name.substring(0, name.length - 1), description]);
        else
            exact[name] = description;
    });
    return function (name) {
        if (exact.hasOwnProperty(name))
            return exact[name];
        for (var i = 0; i < prefixes.length; ++i) {
            if (name.indexOf(prefixes[i][0]) === 0)
                return prefixes[i][1];
        }
        return '';
    };
}

function showParameters(xml, describe) {
    var rows = $('#params tbody').empty();
    var parameters = xml.getElementsByTagName('parameter');
    if (parameters.length === 0)
        rows.append($('<tr>').append($('<td colspan="3">').text('This file holds no parameters.')));
    $.each(parameters, function (i, parameter) {
        var name = parameter.getAttribute('name');
        var input = $('<input type="text">').val(parameter.getAttribute('value')).change(function () {
            parameter.setAttribute('value', $(this).val());
            $(this).closest('tr').addClass('changed');
        });
        rows.append($('<tr>').append($('<td class="name">').text(name), $('<td>').append(input),
                                     $('<td class="info">').text(describe(name))));
    });
}

function loadParameters(name) {
    editedName = name;
    editedDocument = null;
    $('#xmlanswer').empty();
    $.get('/...' + parameterFolder + name, null, null, 'text').done(function (text) {
        var xml = new DOMParser().parseFromString(text, 'application/xml');
        if (xml.getElementsByTagName('parsererror').length > 0) {
            $('#xmlanswer').text(name + ' is not a readable parameter file.');
            return;
        }
        editedDocument = xml;
        $.get('../xml/' + name + '.info', null, null, 'text')
            .done(function (info) { showParameters(xml, parseInfo(info)); })
            .fail(function () { showParameters(xml, parseInfo('')); });
    }).fail(function () {
        $('#params tbody').empty();
        $('#xmlanswer').text(name + ' could not be read from the robot.');
    });
}

function saveParameters() {
    if (editedDocument === null)
        return;
    var text = new XMLSerializer().serializeToString(editedDocument);
    if (text.indexOf('<?xml') !== 0)
        text = '<?xml version="1.0" encoding="UTF-8"?>\n' + text;
    var answer = $('#xmlanswer');
    uploadFile(new Blob([text], {type: 'text/xml'}), editedName, answer).done(function () {
        $.get('/activate?' + encodeURIComponent(editedName), function (html) { answer.html(html); }, 'text');
    });
}

$(function () {
    bindUploadAnswers($('#xmlanswer'));
    $('#xmlfile').change(function () { loadParameters($(this).val()); });
    $('#xmlsave').click(saveParameters);
    $.get('../cleandata.html', null, null, 'text').done(function (text) {
        var folder = JSON.parse(text).params;
        if (folder)
            parameterFolder = folder;
    }).always(function () { loadParameters($('#xmlfile').val()); });
});
