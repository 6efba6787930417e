// Trelmo web interface: lets Internet Explorer before version 9 style the HTML5 elements the pages use.
(function () {
    var names = ["header", "footer", "nav", "section", "article", "h7"];
    for (var i = 0; i < names.length; i++) {
        document.createElement(names[i]);
    }
})();
