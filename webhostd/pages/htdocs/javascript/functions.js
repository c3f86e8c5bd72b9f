// Shared behaviour of the control pages: the menu, robot commands through "/json.cgi?", the
// clock and nickname requests, and the upload, install and delete steps of the service page.
var pages = [
    ['home.html', 'Control'], ['statistic.html', 'Statistics'], ['schedule.html', 'Timers'],
    ['maps.html', 'Records'], ['mailcfg.html', 'Mail'], ['date.html', 'Clock'],
    ['xmledit.html', 'Parameters'], ['service.html', 'Service'], ['information.html', 'About']
];

function buildMenu() {
    var menu = $('#nav');
    if (menu.length === 0)
        return;
    var here = location.pathname.split('/').pop();
    var inSites = /\/sites\//.test(location.pathname);
    $.each(pages, function (i, page) {
        var link = $('<a>').attr('href', (inSites ? '' : 'sites/') + page[0]).text(page[1]);
        if (page[0] === here)
            link.addClass('current');
        menu.append($('<li>').append(link));
    });
}

function showAnswer(html) {
    $('#answer').html(html);
}

// Sends a query of "/json.cgi?": a JSON request (URL-encoded) or one of the words mode, turbo, repeat.
function robot(request) {
    var query = typeof request === 'string' ? request : encodeURIComponent(JSON.stringify(request));
    return $.get('/json.cgi?' + query).done(showAnswer).fail(function () {
        showAnswer('The robot could not be reached.');
    });
}

function twoDigits(n) {
    return (n < 10 ? '0' : '') + n;
}

// The robot's clock: date as YYYYMMDD, hour and minute as numbers, seconds "00".
function setRobotTime(date, hour, minute) {
    var text = '' + date.getFullYear() + twoDigits(date.getMonth() + 1) + twoDigits(date.getDate());
    return robot({TIME_SET: {DATE: text, HOUR: '' + hour, MINUTE: '' + minute, SECOND: '00'}});
}

function setNickname(name) {
    return robot({NICKNAME: {SET: name}});
}

// Posts one file as multipart data; the answer offers Install or Delete.
function uploadFile(file, name, answer) {
    var data = new FormData();
    data.append('file', file, name);
    return $.ajax({url: '/upload.html', type: 'POST', data: data, processData: false, contentType: false,
                   dataType: 'text'})
        .done(function (html) { answer.html(html); })
        .fail(function () { answer.text('Upload failed.'); });
}

function uploadedName(answer) {
    return answer.find('#fname').text();
}

function bindUploadAnswers(answer) {
    answer.on('click', '#install', function () {
        $.get('/activate?' + encodeURIComponent(uploadedName(answer)), function (html) { answer.html(html); },
              'text');
    });
    answer.on('click', '#delete', function () {
        $.get('/remove?' + encodeURIComponent(uploadedName(answer)), function (text) { answer.text(text); },
              'text');
    });
    answer.on('click', '#reboot', function () {
        $.get('/reboot?', function (html) { answer.html(html); }, 'text');
    });
    answer.on('click', '#refresh', function () {
        location.reload();
    });
}

$(function () {
    buildMenu();
    $('[data-command]').click(function () {
        robot({COMMAND: $(this).data('command')});
    });
    $('[data-query]').click(function () {
        robot($(this).data('query'));
    });
    $('#settime').submit(function (event) {
        event.preventDefault();
        var date = new Date($('#day').val() + 'T00:00:00');
        var time = $('#time').val().split(':');
        if (isNaN(date.getTime()) || time.length < 2) {
            showAnswer('Please give a date and a time.');
            return;
        }
        setRobotTime(date, parseInt(time[0], 10), parseInt(time[1], 10));
    });
    $('#devicetime').click(function () {
        var now = new Date();
        setRobotTime(now, now.getHours(), now.getMinutes());
    });
    $('#nickname').submit(function (event) {
        event.preventDefault();
        setNickname($('#newname').val());
    });
    var uploaded = $('#uploadanswer');
    bindUploadAnswers(uploaded);
    $('#upload').submit(function (event) {
        event.preventDefault();
        var file = $('#file')[0].files[0];
        if (file === undefined) {
            uploaded.text('Please choose a file.');
            return;
        }
        uploadFile(file, file.name, uploaded);
    });
});
