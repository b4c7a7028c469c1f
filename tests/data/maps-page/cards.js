// Cards of the current markup: role and name on the card, the place link with
// class hfpxzc, info rows W4Efsd, the phone in span.UsdlK, cards separated by
// div.TFQHme. A place is [name, category, address, phone, website].
function card(p, i) {
  var sponsored = p[4].indexOf('/aclk') === 0;
  var link = 'https://www.google.com/maps/place/' + encodeURIComponent(p[0]).replace(/%20/g, '+') +
    '/data=!4m7!3m6!1s0x89c2:0x' + (6000 + i).toString(16) + '!8m2!3d40.7!4d-73.9!16s%2Fg%2F11abc' + i + '!19sChIJxyz?authuser=0&amp;hl=en&amp;rclk=1';
  var categoryRow = '<div class="W4Efsd"><span><span>' + p[1] + '</span></span>' +
    '<span> <span aria-hidden="true">·</span> <span class="google-symbols" aria-label="Wheelchair accessible entrance" role="img" data-tooltip="Wheelchair accessible entrance" style="font-size: 15px;"><span class="doJOZc"></span></span></span>' +
    (p[2] === '' ? '' : '<span> <span aria-hidden="true">·</span> <span>' + p[2] + '</span></span>') + '</div>';
  var hoursRow = '<div class="W4Efsd"><span><span><span style="font-weight: 400; color: rgba(25,134,57,1.00);">Open</span>' +
    '<span style="font-weight: 400;"> · Closes 6 PM</span></span></span>' +
    (p[3] === '' ? '' : '<span> <span aria-hidden="true">·</span> <span class="UsdlK">' + p[3] + '</span></span>') + '</div>';
  var site = p[4] === '' ? '' :
    '<div class="etWJQ jym1ob kdfrQc k17Vqe WY7ZIb"><a class="lcr4fd S9kvJb " aria-label="Visit ' + p[0] + '\'s website" data-value="Website" jslog="84919;track:click" href="' + p[4] + '">' +
    '<span class="DVeyrd "></span><div class="R8c4Qb fontLabelMedium">Website</div></a></div>';
  return '<div><div role="article" class="Nv2PK tH5CWc THOPZb " aria-label="' + p[0] + '" jsaction="mouseover:pane.wfvdle12;mouseout:pane.wfvdle12">' +
    '<a class="hfpxzc" aria-label="' + p[0] + '" href="' + link + '" jsaction="pane.wfvdle12;focus:pane.wfvdle12" jslog="12690;track:click"></a>' +
    '<div class="rWbY0d"></div><div class="bfdHYd Ppzolf OFBs3e  "><div class="rgFiGf OyjIsf "></div>' +
    '<div class="hHbUWd">' + (sponsored ? '<h1 aria-label="Sponsored" class="kpih0e f8ia3c uvopNe">Sponsored</h1>' : '') + '</div><div class="rSy5If"></div>' +
    '<div class="lI9IFe "><div class="y7PRA"><div class="Lui3Od T7Wufd "><div class="Z8fK3b"><div class="OyjIsf "></div>' +
    '<div class="UaQhfb fontBodyMedium"><div class="NrDZNb"><div class="dIDW9d"></div><span class="HTCGSb"></span><div class="qBF1Pd fontHeadlineSmall ">' + p[0] + '</div> <span class="muMOJe"></span></div>' +
    '<div class="HAthLd"></div>' +
    '<div class="W4Efsd"><div class="AJB7ye"><span class="wZrhX"></span> <span class="e4rVHe fontBodyMedium"><span role="img" class="ZkP5Je" aria-label="4.6 stars 212 Reviews"><span class="MW4etd" aria-hidden="true">4.6</span><span class="UY7F9" aria-hidden="true">(212)</span></span></span></div></div>' +
    '<div class="W4Efsd">' + categoryRow + hoursRow + '</div>' +
    '</div></div></div></div>' +
    '<div class="Rwjeuc">' + site + '<div class="etWJQ jym1ob kdfrQc k17Vqe WY7ZIb"><button class="g88MCb S9kvJb " aria-label="Get directions to ' + p[0] + '" data-value="Directions"><div class="R8c4Qb fontLabelMedium">Directions</div></button></div></div>' +
    '<div class="SpFAAb"></div></div><div class="qty3Ue"></div><div class="gwQ6lc"></div></div></div>' +
    '<div class="TFQHme "></div>';
}
var endBlock = '<div class="m6QErb XiKgde tLjsW eKbjU "><div class="PbZDve "><p class="fontBodyMedium "><span><span class="HlvSq">You\'ve reached the end of the list.</span></span></p></div></div>';
